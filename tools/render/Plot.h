#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

//==============================================================================
/** What the picture of a render shows. */
struct PlotData
{
    const juce::AudioBuffer<float>& input;
    const juce::AudioBuffer<float>& output;
    double sampleRate = 44100.0;

    /** The factor the untouched input carries in the output, so that
        output - dryGain x input is what the chain added. */
    float dryGain = 1.0f;

    juce::String title, subtitle;
    juce::String inputName, outputName;
};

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

    static juce::Image draw (const PlotData& data);

    /** Writes the picture as PNG; throws RenderError on failure. */
    static void writePng (const juce::Image& image, const juce::File& file);
};
