#pragma once

#include "PlotRecorder.h"

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/**
    Draws a render as a picture: the input and output waveforms one above the other
    on a shared time axis, and below them the short-term level in dBFS of the input
    and of the part the chain added, so that the rattle can be seen following the hits.
*/
class Plot
{
public:
    static constexpr int width = 1400;
    static constexpr int height = 1000;

    /** The panels' width in pixels, one PlotData value each. */
    static constexpr int numColumns = width - 96 - 36;

    static juce::Image draw (const PlotData& data);

    /** The picture as a PNG file's contents; throws RenderError on failure. */
    static juce::MemoryBlock encodePng (const juce::Image& image);
};
