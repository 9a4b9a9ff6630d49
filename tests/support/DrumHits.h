#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** Drum-like test material: decaying noise bursts, the same on every channel, peaking
    near 0.8. A hit starts every hitSpacing samples and falls to 1/e of its level over
    decaySamples.

    The noise comes from a fixed seed, so the same arguments give the same samples
    every time: tests that were tuned on a signal keep passing their spacing and decay.
*/
inline juce::AudioBuffer<float> drumHits (int numChannels, int numSamples, int hitSpacing = 11025, float decaySamples = 1500.0f)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (42);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto sample = (random.nextFloat() * 2.0f - 1.0f) * 0.8f * std::exp (-(float) (i % hitSpacing) / decaySamples);

        for (int channel = 0; channel < numChannels; ++channel)
            buffer.setSample (channel, i, sample);
    }

    return buffer;
}
