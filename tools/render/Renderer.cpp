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

Renderer::Result Renderer::render (OndravellAudioProcessor& processor, const Job& job,
                                   const InputReader& readInput, const OutputWriter& writeOutput,
                                   const ProgressCallback& progress)
{
    const auto numChannels = job.numChannels;
    const auto layout = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);

    if (numChannels < 1 || numChannels > 2 || ! processor.setBusesLayout (buses))
        throw RenderError ("the processor does not accept " + juce::String (numChannels) + " channels");

    processor.setRateAndBufferSizeDetails (job.sampleRate, job.blockSize);
    processor.prepareToPlay (job.sampleRate, job.blockSize);

    const auto totalLength = job.inputLength + juce::jmax ((juce::int64) 0, job.tailLength);
    const auto stretchLength = juce::jmax (1, maxStretchSamples / job.blockSize) * job.blockSize;

    // The input of each stretch is kept apart from the output, which is processed in place.
    juce::AudioBuffer<float> inputStretch (numChannels, stretchLength);
    juce::AudioBuffer<float> outputStretch (numChannels, stretchLength);
    juce::MidiBuffer midi;
    Result result;

    for (juce::int64 start = 0; start < totalLength; start += stretchLength)
    {
        const auto length = (int) juce::jmin ((juce::int64) stretchLength, totalLength - start);
        const auto fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) length, job.inputLength - start);

        juce::AudioBuffer<float> input (inputStretch.getArrayOfWritePointers(), numChannels, length);
        juce::AudioBuffer<float> output (outputStretch.getArrayOfWritePointers(), numChannels, length);

        if (fromInput > 0)
        {
            juce::AudioBuffer<float> fromFile (inputStretch.getArrayOfWritePointers(), numChannels, fromInput);
            readInput (fromFile);
        }

        for (int channel = 0; channel < numChannels; ++channel)
        {
            if (fromInput < length)
                input.clear (channel, fromInput, length - fromInput);

            const auto* samples = input.getReadPointer (channel);

            for (int i = 0; i < fromInput; ++i)
                if (! std::isfinite (samples[i]))
                    ++result.nonFiniteInputSamples;

            output.copyFrom (channel, 0, input, channel, 0, length);
        }

        for (int blockStart = 0; blockStart < length; blockStart += job.blockSize)
        {
            // A host hands over a shorter buffer for a short block, so the processor sees its true length.
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), numChannels, blockStart,
                                            juce::jmin (job.blockSize, length - blockStart));
            processor.processBlock (block, midi);
        }

        writeOutput (input, output);

        if (progress && ! progress ((double) (start + length) / (double) totalLength))
            throw RenderError ("interrupted");
    }

    processor.releaseResources();
    return result;
}

juce::AudioBuffer<float> Renderer::render (OndravellAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                           double sampleRate, int blockSize, juce::int64 tailSamples)
{
    const auto numChannels = input.getNumChannels();
    const auto inputLength = input.getNumSamples();
    juce::AudioBuffer<float> output (numChannels, (int) (inputLength + juce::jmax ((juce::int64) 0, tailSamples)));
    int readPosition = 0, writePosition = 0;

    render (processor, { numChannels, sampleRate, blockSize, inputLength, tailSamples },
            [&] (juce::AudioBuffer<float>& destination)
            {
                for (int channel = 0; channel < numChannels; ++channel)
                    destination.copyFrom (channel, 0, input, channel, readPosition, destination.getNumSamples());

                readPosition += destination.getNumSamples();
            },
            [&] (const juce::AudioBuffer<float>&, const juce::AudioBuffer<float>& stretch)
            {
                for (int channel = 0; channel < numChannels; ++channel)
                    output.copyFrom (channel, writePosition, stretch, channel, 0, stretch.getNumSamples());

                writePosition += stretch.getNumSamples();
            });

    return output;
}

juce::int64 Renderer::samplesIn (double seconds, double sampleRate)
{
    // Far beyond any file, and still within the range of the result.
    const auto samples = juce::jmin (seconds * sampleRate, 1.0e15);
    return samples > 0.0 ? (juce::int64) std::llround (samples) : 0;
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
