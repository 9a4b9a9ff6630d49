#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace chain
{
    /** A recorded response as the chain takes it: its samples, of which the first
        channel is the one convolved, and the rate they were recorded at. Whoever
        owns the recording decodes it; the chain only runs it. */
    struct ImpulseResponse
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 44100.0;
    };
}
