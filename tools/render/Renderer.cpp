#include "Renderer.h"
#include "RenderError.h"

#include <BinaryData.h>

namespace
{
    constexpr double tailFloorDecibels = 100.0;

    /** The impulse response's length in samples, which the convolution adds to every hit. */
    juce::int64 impulseResponseLength()
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (BinaryData::Snare03_A_wav,
                                                                                                           (size_t) BinaryData::Snare03_A_wavSize,
                                                                                                           false),
                                                                               true));
        return reader != nullptr ? reader->lengthInSamples : 0;
    }

    /** The envelope falls by exp (-2 pi 1000 / (fs T)) per sample for a release of T ms,
        i.e. with a time constant of T / (2 pi) ms. */
    double releaseSeconds (float releaseMs)
    {
        const auto timeConstant = juce::jmax (0.0f, releaseMs) / (1000.0 * juce::MathConstants<double>::twoPi);
        return timeConstant * tailFloorDecibels / 20.0 * std::log (10.0);
    }

    /** The reverb's comb filters feed back 0.7 + 0.28 x room size every trip round their
        longest delay line (1640 samples at 44.1 kHz, the same time at any rate). */
    double reverbSeconds (float roomSize, float mix)
    {
        if (mix <= 0.0f)
            return 0.0;

        const auto feedback = 0.7 + 0.28 * (double) juce::jlimit (0.0f, 1.0f, roomSize);
        const auto decibelsPerTrip = -20.0 * std::log10 (feedback);
        return tailFloorDecibels / decibelsPerTrip * (1640.0 / 44100.0);
    }
}

juce::AudioBuffer<float> Renderer::render (OndravellAudioProcessor& processor,
                                           const juce::AudioBuffer<float>& input,
                                           double sampleRate,
                                           int blockSize,
                                           int tailSamples,
                                           const ProgressCallback& progress)
{
    const auto numChannels = input.getNumChannels();
    const auto layout = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);

    if (numChannels < 1 || numChannels > 2 || ! processor.setBusesLayout (buses))
        throw RenderError ("the processor does not accept " + juce::String (numChannels) + " channels");

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto inputLength = input.getNumSamples();
    const auto totalLength = inputLength + juce::jmax (0, tailSamples);

    juce::AudioBuffer<float> output (numChannels, totalLength);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < totalLength; start += blockSize)
    {
        const auto length = juce::jmin (blockSize, totalLength - start);
        const auto fromInput = juce::jlimit (0, length, inputLength - start);

        // A host hands over a shorter buffer for a short block, so the processor sees its true length.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), numChannels, length);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            if (fromInput > 0)
                view.copyFrom (channel, 0, input, channel, start, fromInput);

            if (fromInput < length)
                view.clear (channel, fromInput, length - fromInput);
        }

        processor.processBlock (view, midi);

        for (int channel = 0; channel < numChannels; ++channel)
            output.copyFrom (channel, start, view, channel, 0, length);

        if (progress && ! progress ((double) (start + length) / (double) totalLength))
            throw RenderError ("interrupted");
    }

    processor.releaseResources();
    return output;
}

double Renderer::suggestedTailSeconds (const OndravellAudioProcessor& processor, double sampleRate)
{
    static const auto irLength = impulseResponseLength();

    const auto seconds = (double) irLength / sampleRate
                       + releaseSeconds (processor.releaseParam->value.get())
                       + reverbSeconds (processor.roomSizeParam->value.get(), processor.mixParam->value.get());

    // A value restored from a damaged state can be NaN; the chain then runs on defaults.
    if (! std::isfinite (seconds))
        return 2.0;

    // A round number is easier to read back in the summary.
    return std::ceil (seconds * 10.0) / 10.0;
}
