#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

/** Gives the processor numChannels in and out (mono or stereo) and prepares it, the
    way a host does before the first block. False if it refused the layout. */
inline bool prepareAsHost (juce::AudioProcessor& processor, int numChannels, double sampleRate, int blockSize)
{
    const auto layout = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    const auto accepted = processor.setBusesLayout ({ { layout }, { layout } });
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    return accepted;
}

/** Runs a buffer through a processor in place, in blocks of the given size (the last
    one shorter where the buffer ends). */
inline void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;

    return true;
}

/** What the blocks did to the output, gathered over a whole run. */
struct OutputSummary
{
    void add (const juce::AudioBuffer<float>& block)
    {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto sample = block.getSample (channel, i);

                if (std::isfinite (sample))
                    peak = juce::jmax (peak, std::abs (sample));
                else
                    ++nonFinite;
            }
        }
    }

    long nonFinite = 0;
    float peak = 0.0f;
};
