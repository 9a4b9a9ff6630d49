#pragma once

#include "PluginProcessor.h"

#include <functional>

//==============================================================================
/**
    Runs the plug-in's processor over a whole buffer the way a host plays a file:
    matching bus layout, prepareToPlay, then blocks of a fixed size (the last one
    shorter), followed by silence for the tail.
*/
namespace Renderer
{
    /** Told the fraction done after every block; returning false stops the render. */
    using ProgressCallback = std::function<bool (double fractionDone)>;

    /** Processes input (one or two channels) and returns input length + tailSamples
        samples of output with the same number of channels. The processor must be
        freshly made, with its parameters and noise seed already set.
        Throws RenderError if the layout is refused or the progress callback stops it. */
    juce::AudioBuffer<float> render (OndravellAudioProcessor& processor,
                                     const juce::AudioBuffer<float>& input,
                                     double sampleRate,
                                     int blockSize,
                                     int tailSamples,
                                     const ProgressCallback& progress = {});

    /** How long the output should run on after the input ends for the current settings:
        the impulse response's length, the envelope's release down by 100 dB and, when
        the reverb is mixed in, its decay by 100 dB. */
    double suggestedTailSeconds (const OndravellAudioProcessor& processor, double sampleRate);
}
