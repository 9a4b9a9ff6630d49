/*
 * Drives the processor in nested steps: stretches for reading and writing, and host-sized blocks
 * within them for processing. For each stretch the reader fills the input buffer, silence is added
 * past the input's end, a copy is processed in place, and the writer gets both buffers. The
 * in-memory overload runs the same loop with a reader and writer that copy from and to buffers, so
 * both give the same blocks to the processor.
 */
#include "Renderer.h"
#include "RenderError.h"

Renderer::Result Renderer::render (OndravellAudioProcessor& processor, const Job& job,
                                   const InputReader& readInput, const OutputWriter& writeOutput,
                                   const ProgressCallback& progress)
{
    const auto numChannels = job.numChannels;
    const auto layout = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);

    // The layout above is stereo for any count but 1, so the range is checked here too; otherwise
    // 3 channels would be offered as stereo.
    if (numChannels < 1 || numChannels > 2 || ! processor.setBusesLayout (buses))
        throw RenderError ("the processor does not accept " + juce::String (numChannels) + " channels");

    processor.setRateAndBufferSizeDetails (job.sampleRate, job.blockSize);
    processor.prepareToPlay (job.sampleRate, job.blockSize);

    const auto totalLength = job.inputLength + juce::jmax ((juce::int64) 0, job.tailLength);
    // Whole blocks per stretch keep a short block from turning up anywhere but at the very end. A
    // block size of 1000 gives 65 blocks, or 65000 samples; one above maxStretchSamples gives a
    // stretch of a single block.
    const auto stretchLength = juce::jmax (1, maxStretchSamples / job.blockSize) * job.blockSize;

    // The input of each stretch is kept apart from the output, which is processed in place.
    juce::AudioBuffer<float> inputStretch (numChannels, stretchLength);
    juce::AudioBuffer<float> outputStretch (numChannels, stretchLength);
    juce::MidiBuffer midi;
    Result result;

    // The chain counts the input samples it had to silence; the tail it adds is silence.
    const auto nonFiniteBefore = processor.getChain().getNumNonFiniteInputSamples();

    for (juce::int64 start = 0; start < totalLength; start += stretchLength)
    {
        const auto length = (int) juce::jmin ((juce::int64) stretchLength, totalLength - start);
        // How much of this stretch the input still covers. With 70000 input samples, a tail of
        // 10000 and stretches of 65536, the second stretch is 14464 long and takes 4464 from the
        // input; in later stretches it would be 0.
        const auto fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) length, job.inputLength - start);

        // These buffers only refer to the stretch memory, so a shorter last stretch needs no new
        // allocation and the reader's samples land directly in the input.
        juce::AudioBuffer<float> input (inputStretch.getArrayOfWritePointers(), numChannels, length);
        juce::AudioBuffer<float> output (outputStretch.getArrayOfWritePointers(), numChannels, length);

        if (fromInput > 0)
        {
            juce::AudioBuffer<float> fromFile (inputStretch.getArrayOfWritePointers(), numChannels, fromInput);
            readInput (fromFile);
        }

        for (int channel = 0; channel < numChannels; ++channel)
        {
            // The memory still holds the previous stretch, which would otherwise be heard again in
            // the tail.
            if (fromInput < length)
                input.clear (channel, fromInput, length - fromInput);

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

        // Asked only after the writer has taken the stretch, so stopping here leaves the output
        // written so far with the writer.
        if (progress && ! progress ((double) (start + length) / (double) totalLength))
            throw RenderError ("interrupted");
    }

    processor.releaseResources();
    result.nonFiniteInputSamples = processor.getChain().getNumNonFiniteInputSamples() - nonFiniteBefore;
    return result;
}

juce::AudioBuffer<float> Renderer::render (OndravellAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                           double sampleRate, int blockSize, juce::int64 tailSamples)
{
    const auto numChannels = input.getNumChannels();
    const auto inputLength = input.getNumSamples();
    juce::AudioBuffer<float> output (numChannels, (int) (inputLength + juce::jmax ((juce::int64) 0, tailSamples)));
    int readPosition = 0, writePosition = 0;

    // The reader is called only while input is left and never for more than remains, so
    // readPosition cannot run past the end of the input.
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
    // Rounded to the nearest sample: 0.5 s at 44100 Hz gives 22050.
    return samples > 0.0 ? (juce::int64) std::llround (samples) : 0;
}

double Renderer::suggestedTailSeconds (const OndravellAudioProcessor& processor, double sampleRate)
{
    // A round number is easier to read back in the summary.
    return std::ceil (processor.getTailLengthSecondsAt (sampleRate) * 10.0) / 10.0;
}
