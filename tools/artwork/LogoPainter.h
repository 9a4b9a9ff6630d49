#pragma once

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/** The maker's round badge: a dark enamel disc in an amber ring, with an H whose
    crossbar runs as a brook between its two posts. */
class LogoPainter
{
public:
    /** The badge is designed on an 80-pixel grid; other sizes (the application icon)
        are the same drawing scaled. */
    static constexpr int designSize = 80;

    static juce::Image render (int pixelSize);
};
