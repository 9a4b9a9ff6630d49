#pragma once

#include "plugin/PluginProcessor.h"

#include <functional>

//==============================================================================
/**
    Runs the plug-in's processor over a stream of audio the way a host plays a file:
    matching bus layout, prepareToPlay, then blocks of a fixed size (the last one
    shorter), followed by silence for the tail.

    The audio passes through in stretches of at most maxStretchSamples, read from the
    input just before they are processed and handed on straight after, so memory does
    not depend on the length of the input or the tail.
*/
namespace Renderer
{
    /** Told the fraction done after every stretch; returning false stops the render. */
    using ProgressCallback = std::function<bool (double fractionDone)>;

    /** Fills the whole buffer with the next samples of the input. */
    using InputReader = std::function<void (juce::AudioBuffer<float>& destination)>;

    /** Takes the next stretch of output, with the input it was made from (silence in the tail). */
    using OutputWriter = std::function<void (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output)>;

    /** What is rendered: the input's channels (1 or 2), rate and length, the host block
        size and how many samples of silence follow the input. */
    struct Job
    {
        int numChannels = 2;
        double sampleRate = 44100.0;
        int blockSize = 512;
        juce::int64 inputLength = 0;
        juce::int64 tailLength = 0;
    };

    struct Result
    {
        /** Input samples (over all channels) that were NaN or infinite. */
        juce::int64 nonFiniteInputSamples = 0;
    };

    /** Enough that reading and writing files costs little per sample, little enough to be
        a few megabytes at most. The stretches are whole numbers of blocks. */
    constexpr int maxStretchSamples = 1 << 16;

    /** Renders inputLength + tailLength samples. The processor must be freshly made, with
        its parameters and noise seed already set. The reader is asked for each stretch of
        the input just before it is processed; the writer gets each stretch straight after.
        Throws RenderError if the layout is refused or the progress callback stops it, and
        lets through whatever the reader and writer throw. */
    Result render (OndravellAudioProcessor& processor, const Job& job,
                   const InputReader& readInput, const OutputWriter& writeOutput,
                   const ProgressCallback& progress = {});

    /** Renders a buffer held in memory and returns input length + tailSamples of output;
        for material that is known to be short. */
    juce::AudioBuffer<float> render (OndravellAudioProcessor& processor,
                                     const juce::AudioBuffer<float>& input,
                                     double sampleRate,
                                     int blockSize,
                                     juce::int64 tailSamples);

    /** A duration in whole samples (0 for anything not above 0). */
    juce::int64 samplesIn (double seconds, double sampleRate);

    /** How long the output should run on after the input ends for the current settings,
        as the processor tells a host, rounded up to a tenth of a second. */
    double suggestedTailSeconds (const OndravellAudioProcessor& processor, double sampleRate);
}
