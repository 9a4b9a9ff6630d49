/*
 * Gives the render tests their scratch folders, child processes and audio. Each way of running the
 * tool builds its words from renderCommand and hands them to runProgram, then keeps the part of
 * the result its caller needs. WAV files are written and read through JUCE, and test signals come
 * from a seeded generator so that they repeat. processDirectly runs the processor inside the test
 * itself, without the tool or a file.
 */
#include "RenderTestHelpers.h"
#include "ChildProgram.h"
#include "support/BlockRunner.h"

#include <juce_audio_formats/juce_audio_formats.h>

ScratchFolder::ScratchFolder()
    : folder (makeUniqueTemporaryFolder ("ondravell-render-test-"))
{
}

// Runs also when a failed ASSERT leaves the test early, so the folder goes whatever the outcome.
ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

// Maps each path relative to the folder, at any depth, to its contents, so two snapshots are equal
// only if names and bytes agree. A folder is recorded with an empty string, just as an empty file
// is.
std::map<juce::String, std::string> ScratchFolder::snapshot() const
{
    std::map<juce::String, std::string> files;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        // As bytes in a string: JUCE's MemoryBlock copies and compares an empty block
        // (a folder's) through memcpy and memcmp with a null pointer.
        juce::MemoryBlock contents;
        entry.getFile().loadFileAsData (contents);
        files[entry.getFile().getRelativePathFrom (folder)] = contents.isEmpty() ? std::string()
                                                                                  : std::string (static_cast<const char*> (contents.getData()), contents.getSize());
    }

    return files;
}

juce::StringArray renderCommand()
{
    juce::StringArray command;

    // An emulator, where one is set, has to be the first word, with the tool's path as its
    // argument.
    if (juce::String (ONDRAVELL_RENDER_EMULATOR).isNotEmpty())
        command.add (ONDRAVELL_RENDER_EMULATOR);

    command.add (ONDRAVELL_RENDER_PATH);
    return command;
}

ToolRun runTool (const juce::StringArray& arguments)
{
    auto command = renderCommand();
    command.addArray (arguments);
    return runCommand (command);
}

// Takes the arguments as plain bytes, as a juce::String holds Unicode text and could not carry
// bytes that are not valid UTF-8. It also passes on how the run ended, which runCommand leaves
// out.
RawRun runToolWithBytes (const std::vector<std::string>& arguments, int timeoutMs)
{
    std::vector<std::string> command;

    for (const auto& part : renderCommand())
        command.push_back (part.toStdString());

    command.insert (command.end(), arguments.begin(), arguments.end());

    const auto run = runProgram (command, timeoutMs);
    return { run.exited, run.exitCode, run.signal, run.output };
}

namespace
{
    std::vector<std::string> wordsOf (const juce::StringArray& command)
    {
        std::vector<std::string> words;

        for (const auto& word : command)
            words.push_back (word.toStdString());

        return words;
    }
}

ToolRun runCommand (const juce::StringArray& command)
{
    const auto run = runProgram (wordsOf (command));
    return { run.exitCode, run.output };
}

juce::int64 peakKilobytesOfRun (const juce::StringArray& arguments)
{
    auto command = renderCommand();
    command.addArray (arguments);
    const auto run = runProgram (wordsOf (command));
    // A failed run gives -1, since its peak would say nothing about a whole render; callers have
    // to check for it.
    return run.exitCode == 0 ? run.peakKilobytes : -1;
}

// Makes bursts of noise a quarter of a second apart, each starting at a level from 0.3 to 0.9 and
// falling to about 37% every 30 ms. At 44100 Hz that is a hit every 11025 samples with a decay
// constant of 1323 samples. The same seed and sizes give the same signal.
juce::AudioBuffer<float> makeHits (int numChannels, int numSamples, double sampleRate, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    const auto hitSpacing = juce::roundToInt (sampleRate * 0.25);
    const auto decayPerSample = std::exp (-1.0 / (0.03 * sampleRate));

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto level = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            // Each channel's hits come 200 samples after those of the one before, so channel 1 is
            // silent up to sample 200 and then hits at 200, 11225 and so on.
            if (i % hitSpacing == channel * 200)
                level = 0.3 + 0.6 * random.nextDouble();

            level *= decayPerSample;
            buffer.setSample (channel, i, (float) (level * (2.0 * random.nextDouble() - 1.0)));
        }
    }

    return buffer;
}


void writeRepeatedWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                       int numRepeats, int bitsPerSample)
{
    // JUCE's FileOutputStream writes on from the end of an existing file, so an older one has to
    // go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate,
                                                                          (unsigned int) samples.getNumChannels(),
                                                                          bitsPerSample, {}, 0));
    // A failed ASSERT returns from this helper only; the test that called it carries on.
    ASSERT_NE (writer, nullptr);

    // The same buffer is written again each time, so a long file costs the test no more memory
    // than one repeat. The header gets its final sizes when the writer is destroyed at the end of
    // the function.
    for (int i = 0; i < numRepeats; ++i)
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample)
{
    writeRepeatedWav (file, samples, sampleRate, 1, bitsPerSample);
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
    {
        // An ASSERT needs a function that returns void, so the failure is recorded by hand and the
        // caller gets an empty buffer.
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return {};
    }

    juce::AudioBuffer<float> samples ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
    return samples;
}

juce::AudioBuffer<float> processDirectly (OndravellAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                          double sampleRate, int blockSize, int tailSamples)
{
    EXPECT_TRUE (prepareAsHost (processor, input.getNumChannels(), sampleRate, blockSize));

    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples() + tailSamples);
    // A new AudioBuffer's memory is not set to zero. Clearing it makes the part after the input
    // real silence, from which the processor renders the tail.
    output.clear();

    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        output.copyFrom (channel, 0, input, channel, 0, input.getNumSamples());

    // Works in place: the buffer goes in holding input and silence and comes out holding the
    // result, in blocks of the size the processor was prepared for.
    processInBlocks (processor, output, blockSize);
    return output;
}
