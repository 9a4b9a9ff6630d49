#include "RenderTestHelpers.h"
#include "support/BlockRunner.h"
#include "support/QuietRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <cstdlib>

namespace
{
    /** A new folder of this process's own, made in one step by mkdtemp: test programs
        running side by side (ctest -j) never pick the same one. */
    juce::File makeScratchFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("ondravell-render-test-XXXXXX").getFullPathName().toStdString();

        if (::mkdtemp (pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot make a scratch folder from " << pattern;

        return juce::File (pattern);
    }
}

ScratchFolder::ScratchFolder()
    : folder (makeScratchFolder())
{
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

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

RawRun runToolWithBytes (const std::vector<std::string>& arguments, int timeoutMs)
{
    std::vector<std::string> command;

    for (const auto& part : renderCommand())
        command.push_back (part.toStdString());

    command.insert (command.end(), arguments.begin(), arguments.end());
    auto argv = argumentVectorOf (command);

    const juce::TemporaryFile log ("ondravell-render.log");
    const auto logPath = log.getFile().getFullPathName().toStdString();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    RawRun run;
    pid_t child = 0;

    if (posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    {
        posix_spawn_file_actions_destroy (&actions);
        ADD_FAILURE() << "cannot start " << argv[0];
        return run;
    }

    posix_spawn_file_actions_destroy (&actions);
    int status = 0;

    for (auto waited = 0; ::waitpid (child, &status, WNOHANG) == 0; waited += 10)
    {
        if (waited > timeoutMs)
        {
            ::kill (child, SIGKILL);
            ::waitpid (child, &status, 0);
            ADD_FAILURE() << "still running after " << timeoutMs << " ms: killed";
            return run;
        }

        juce::Thread::sleep (10);
    }

    run.exited = WIFEXITED (status);
    run.exitCode = run.exited ? WEXITSTATUS (status) : -1;
    run.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
    run.errors = log.getFile().loadFileAsString();
    return run;
}

ToolRun runCommand (const juce::StringArray& command)
{
    juce::ChildProcess process;
    ToolRun run;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "cannot start " << command[0];
        return run;
    }

    run.output = process.readAllProcessOutput();

    if (! process.waitForProcessToFinish (60000))
    {
        process.kill();
        ADD_FAILURE() << "did not finish: " << command.joinIntoString (" ");
        return run;
    }

    run.exitCode = (int) process.getExitCode();
    return run;
}

juce::int64 peakKilobytesOfRun (const juce::StringArray& arguments)
{
    std::vector<std::string> command;

    for (const auto& part : renderCommand())
        command.push_back (part.toStdString());

    for (const auto& argument : arguments)
        command.push_back (argument.toStdString());

    const auto run = runQuietly (command);
    return run.succeeded ? run.peakKilobytes : -1;
}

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
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate,
                                                                          (unsigned int) samples.getNumChannels(),
                                                                          bitsPerSample, {}, 0));
    ASSERT_NE (writer, nullptr);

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
    output.clear();

    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        output.copyFrom (channel, 0, input, channel, 0, input.getNumSamples());

    processInBlocks (processor, output, blockSize);
    return output;
}
