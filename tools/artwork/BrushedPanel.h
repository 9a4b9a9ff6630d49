#pragma once

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/** Fills an image with dark anodised aluminium: a vertical light fall-off, fine
    horizontal brushing streaks and a vignette, all from a fixed-seed generator. */
class BrushedPanel
{
public:
    /** `scale` is the number of pixels per design pixel: the texture is generated at
        the image's own resolution, with streaks as long as at the design size. */
    static void fill (juce::Image& image, juce::int64 seed, int scale);
};
