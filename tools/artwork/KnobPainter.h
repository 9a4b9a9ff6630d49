#pragma once

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/** Draws one machined knob: a knurled dark skirt, a spun-metal cap and an amber
    pointer. The lighting stays put while the knob turns, so only the pointer and the
    knurling move from frame to frame, as on the real thing. */
class KnobPainter
{
public:
    static float knobRadius (int size)    { return (float) size * 0.5f - 1.0f; }

    static void paint (juce::Graphics& g, int size, float angle);

    /** One frame of a knob that is `size` design pixels across, `size * scale` pixels. */
    static juce::Image renderFrame (int size, float angle, int scale);

    static juce::Image renderStrip (int size, int scale);

private:
    static void paintSkirt (juce::Graphics& g, juce::Point<float> centre, float r, float angle, int size);
    static void paintCap (juce::Graphics& g, juce::Point<float> centre, float capRadius);
    static void paintPointer (juce::Graphics& g, juce::Point<float> centre, float capRadius, float angle, int size);
};
