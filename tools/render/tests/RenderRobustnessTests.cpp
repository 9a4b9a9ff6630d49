/*
 * Runs the render tool, or the renderer behind it, under awkward conditions: WAV headers that
 * overstate their data, samples that are not finite, an empty input, very long renders, and runs
 * that fail or are stopped. The command-line tests write input into a scratch folder, start the
 * tool as a child process, then judge exit code, printed lines and output file. Two tests call
 * Renderer::render directly, with callbacks that stand for reading, writing and progress. The
 * tests of stopped runs compare a snapshot of the folder with one taken before, so the child has
 * to be caught at work before it is signalled.
 */
#include "RenderTestHelpers.h"

#include "ChildProgram.h"
#include "RenderError.h"
#include "Renderer.h"

#include <csignal>
#include <cstring>
#include <optional>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
    constexpr double rate = 44100.0;

    /** The offset of the size field of a RIFF file's first chunk with this id. */
    size_t chunkSizeOffset (const juce::MemoryBlock& file, const std::string& chunkId)
    {
        const auto* begin = static_cast<const char*> (file.getData());
        const auto* end = begin + file.getSize();
        return (size_t) (std::search (begin + 12, end, chunkId.begin(), chunkId.end()) - begin) + 4;
    }

    void putSize (juce::MemoryBlock& file, size_t offset, juce::uint32 size)
    {
        // RIFF sizes are little-endian, so the lowest byte goes first: 0x01020304 is stored as 04
        // 03 02 01.
        for (size_t i = 0; i < 4; ++i)
            file[offset + i] = (char) ((size >> (8 * i)) & 0xff);
    }

    std::vector<std::string> wordsOf (const juce::StringArray& command)
    {
        std::vector<std::string> words;

        for (const auto& word : command)
            words.push_back (word.toStdString());

        return words;
    }

    // Trailing white space and blank lines are dropped, so the size of the result is the number of
    // lines that say something; output of nothing but line ends gives an empty array.
    juce::StringArray linesOf (const juce::String& text)
    {
        juce::StringArray lines;
        lines.addLines (text.trimEnd());
        lines.removeEmptyStrings();
        return lines;
    }
}

//==============================================================================
struct ClaimCase
{
    const char* what;
    int bytesCut;               // taken off the end of the file
    bool lengthUnknown;         // RIFF and data sizes left at 0xFFFFFFFF, as a program writing to a pipe leaves them
    // Whole sample frames left after the cut, which is the length the output must have.
    int framesHeld;

    // GoogleTest finds this through the argument's type and prints the case's name in failures
    // instead of its raw bytes.
    friend void PrintTo (const ClaimCase& c, std::ostream* os)    { *os << c.what; }
};

class RenderHeaderClaimsMore  : public testing::TestWithParam<ClaimCase> {};

TEST_P (RenderHeaderClaimsMore, RendersWhatTheFileHoldsAndSaysSoInOneLine)
{
    const auto& testCase = GetParam();
    ScratchFolder folder;
    const auto input = makeHits (2, 10000, rate, 9);
    writeWav (folder / "whole.wav", input, rate, 16);

    juce::MemoryBlock file;
    ASSERT_TRUE ((folder / "whole.wav").loadFileAsData (file));

    if (testCase.lengthUnknown)
    {
        // Guards the write below: a file without a "data" chunk would give an offset past its end.
        ASSERT_LT (chunkSizeOffset (file, "data"), file.getSize());
        // Byte 4 holds the RIFF chunk's own size, just after its id.
        putSize (file, 4, 0xffffffffu);
        putSize (file, chunkSizeOffset (file, "data"), 0xffffffffu);
    }

    // Shortening keeps the leading bytes, so the header still claims the old length. Cutting 4003
    // of the 40000 audio bytes leaves 35997, which is 8999 whole frames and one stray byte.
    file.setSize (file.getSize() - (size_t) testCase.bytesCut);
    ASSERT_TRUE ((folder / "in.wav").replaceWithData (file.getData(), file.getSize()));

    // WET 0 and GAIN 0 dB pass the input through untouched.
    const auto run = runTool ({ "--set", "WET=0", "--set", "GAIN=0", "--tail", "0", "--bits", "32f", "--quiet",
                                (folder / "in.wav").getFullPathName(), (folder / "out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto lines = linesOf (run.output);
    ASSERT_EQ (lines.size(), 1) << run.output;
    EXPECT_TRUE (lines[0].contains ("header claims")) << run.output;
    // The semicolon belongs to the match: without it "holds 1000" would also be found in "holds
    // 10000".
    EXPECT_TRUE (lines[0].contains ("holds " + juce::String (testCase.framesHeld) + ";")) << run.output;

    const auto output = readWav (folder / "out.wav");
    // With a tail of 0 the output is as long as the audio found. This has to stop the test on a
    // mismatch, as the loop below indexes by framesHeld.
    ASSERT_EQ (output.getNumSamples(), testCase.framesHeld);

    // One step of 16-bit audio is about 0.00003, so the tolerance of 0.0001 allows for about three
    // steps of rounding.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < testCase.framesHeld; ++i)
            ASSERT_NEAR (output.getSample (channel, i), input.getSample (channel, i), 1.0e-4f) << "channel " << channel << " sample " << i;
}

// 16-bit stereo: four bytes a sample frame; a cut through a frame loses all of it.
INSTANTIATE_TEST_SUITE_P (Cases, RenderHeaderClaimsMore, testing::Values (
    ClaimCase { "cut short",                  4 * 1000 + 3, false, 10000 - 1001 },
    ClaimCase { "written to a pipe",          0,            true,  10000 },
    ClaimCase { "written to a pipe, cut",     4 * 2500,     true,  10000 - 2500 }),
    [] (const testing::TestParamInfo<ClaimCase>& testCase)
    {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name. "written
        // to a pipe, cut" loses its comma and becomes "written_to_a_pipe_cut"; two cases must not
        // end up with the same name.
        return juce::String (testCase.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyz ").replaceCharacter (' ', '_').toStdString();
    });

//==============================================================================
TEST (RenderRobustness, CountsInputSamplesThatAreNotFiniteAndStillWritesAFiniteFile)
{
    ScratchFolder folder;
    auto input = makeHits (2, 20000, rate, 4);
    // Written before the samples are spoilt, so this file is the control that must give no
    // warning. At 32 bits JUCE writes floats, the one sample type here that can carry NaN and
    // infinity.
    writeWav (folder / "clean.wav", input, rate, 32);

    // One NaN and one infinity of each sign, at three separate places over both channels, make up
    // the 3 in the expected message.
    input.setSample (0, 1000, std::numeric_limits<float>::quiet_NaN());
    input.setSample (1, 2000, std::numeric_limits<float>::infinity());
    input.setSample (0, 3000, -std::numeric_limits<float>::infinity());
    writeWav (folder / "broken.wav", input, rate, 32);

    for (const auto& [name, message] : { std::pair<juce::String, juce::String> { "clean.wav", {} },
                                         std::pair<juce::String, juce::String> { "broken.wav", "3 input samples are not a finite number" } })
    {
        const auto run = runTool ({ "--bits", "32f", "--seed", "5", "--set", "WET=0.5", "--quiet",
                                    (folder / name).getFullPathName(), (folder / "out.wav").getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto lines = linesOf (run.output);

        // An empty message marks the clean file, for which even a single line of output is a
        // failure.
        if (message.isEmpty())
        {
            EXPECT_TRUE (lines.isEmpty()) << run.output;
        }
        else
        {
            ASSERT_EQ (lines.size(), 1) << run.output;
            EXPECT_TRUE (lines[0].contains (message)) << run.output;
        }

        const auto output = readWav (folder / "out.wav");
        // No --tail is given, and the output is still expected to outlast the input. The check
        // below therefore also covers the tail, where a bad value kept inside the effect would
        // show up.
        ASSERT_GT (output.getNumSamples(), input.getNumSamples());

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (output.getSample (channel, i))) << name << " channel " << channel << " sample " << i;
    }
}

//==============================================================================
TEST (RenderRobustness, AnInputWithoutSamplesIsRenderedWithOneLineOfWarning)
{
    ScratchFolder folder;
    writeWav (folder / "empty.wav", juce::AudioBuffer<float> (1, 0), rate, 16);

    struct Case { const char* tail; int samplesOut; const char* message; };
    // Half a second at 44100 Hz is 22050 samples. With a tail of 0 the output is a readable WAV
    // file of no samples, not a missing one.
    const Case cases[] = {
        { "0.5", 22050, "warning: the input holds no samples, so the output holds only the tail, silence processed for 0.5 s" },
        { "0",   0,     "warning: the input holds no samples, so the output holds no samples either" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tail);
        const auto run = runTool ({ "--quiet", "--tail", c.tail, (folder / "empty.wav").getFullPathName(), (folder / "out.wav").getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto lines = linesOf (run.output);
        ASSERT_EQ (lines.size(), 1) << run.output;
        EXPECT_TRUE (lines[0].startsWith (c.message)) << run.output;
        EXPECT_EQ (readWav (folder / "out.wav").getNumSamples(), c.samplesOut);
    }
}

//==============================================================================
TEST (RenderRobustness, MemoryDoesNotGrowWithTheLengthOfTheFile)
{
   #if defined (ONDRAVELL_SANITIZED)
    GTEST_SKIP() << "a sanitizer's own bookkeeping grows with the work done: peak memory says nothing here";
   #else

    ScratchFolder folder;
    const auto second = makeHits (2, 48000, 48000.0, 6);
    writeRepeatedWav (folder / "short.wav", second, 48000.0, 2, 16);
    // 180 repeats of the same second against 2, so only the length differs. At 48000 frames of two
    // 4-byte floats a second, that is 69 MB for the input and as much again for the output if both
    // were held whole.
    writeRepeatedWav (folder / "long.wav", second, 48000.0, 180, 16);

    const auto render = [&] (const juce::String& name)
    {
        // The plot is asked for so that the memory it needs is measured along with the streaming.
        return peakKilobytesOfRun ({ "--quiet", "--tail", "0", "--bits", "16", "--plot", (folder / "out.png").getFullPathName(),
                                     (folder / name).getFullPathName(), (folder / "out.wav").getFullPathName() });
    };

    const auto shortPeak = render ("short.wav");
    const auto longPeak = render ("long.wav");
    // A failed run reports -1. Without these two checks, a long render that failed would give a
    // negative difference and pass the comparison below.
    ASSERT_GT (shortPeak, 0);
    ASSERT_GT (longPeak, 0);

    // Three minutes of stereo held whole as floats, in and out, would add 138 MB. What
    // does grow is the plot's record of the run (about 9 MB for these three minutes) and,
    // under an emulator (the arm64 tests run under qemu), the code it translates: 16.6 MB
    // in all there.
    EXPECT_LT (longPeak - shortPeak, 32 * 1024) << "short: " << shortPeak << " kB, long: " << longPeak << " kB";
   #endif
}

TEST (RenderRobustness, StreamsALongInputThroughBoundedStretches)
{
    const auto numChannels = 2;
    // In order: channels, sample rate, block size, input length and tail length, the last two in
    // samples. 960000 samples are to be read and 968000 written, the extra 8000 being one second
    // of tail.
    const Renderer::Job job { numChannels, 8000.0, 100, 8000 * 120, 8000 };

    juce::Random random (3);
    juce::int64 read = 0, written = 0;
    // Both callbacks raise this, so it ends as the longest stretch seen on either side.
    int largest = 0;

    OndravellAudioProcessor processor;
    const auto result = Renderer::render (processor, job,
                                          [&] (juce::AudioBuffer<float>& destination)
                                          {
                                              // Nothing is read ahead of what has been written.
                                              EXPECT_EQ (read, written);
                                              largest = juce::jmax (largest, destination.getNumSamples());

                                              // The values lie between -0.5 and 0.5 and are
                                              // finite, hence the count of 0 expected at the end.
                                              for (int channel = 0; channel < numChannels; ++channel)
                                                  for (int i = 0; i < destination.getNumSamples(); ++i)
                                                      destination.setSample (channel, i, random.nextFloat() - 0.5f);

                                              read += destination.getNumSamples();
                                          },
                                          [&] (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output)
                                          {
                                              EXPECT_EQ (input.getNumSamples(), output.getNumSamples());
                                              largest = juce::jmax (largest, output.getNumSamples());
                                              written += output.getNumSamples();
                                          });

    EXPECT_EQ (read, job.inputLength);
    EXPECT_EQ (written, job.inputLength + job.tailLength);
    EXPECT_LE (largest, Renderer::maxStretchSamples);
    // The longest stretch has to be a whole number of 100-sample blocks, so that cutting the run
    // into stretches does not bring in a short block of its own.
    EXPECT_EQ (largest % job.blockSize, 0);
    EXPECT_EQ (result.nonFiniteInputSamples, 0);
}

//==============================================================================
TEST (RenderRobustness, AnHourOfTailAt768kHzIsCountedIn64Bits)
{
    // 3600 times 768000 is 2764800000, above the 2147483647 that a signed 32-bit integer can hold.
    const auto tail = Renderer::samplesIn (3600.0, 768000.0);
    EXPECT_EQ (tail, (juce::int64) 2764800000);

    // The renderer plans the whole length: the first stretch is its right fraction.
    OndravellAudioProcessor processor;
    // Lies outside the range of a fraction, so a progress callback that was not called shows up in
    // the final comparison.
    double firstFraction = -1.0;

    // Returning false from the progress callback makes render throw, so the hour of tail is
    // planned but not processed.
    EXPECT_THROW (Renderer::render (processor, { 1, 768000.0, 512, 1, tail },
                                    [] (juce::AudioBuffer<float>& destination) { destination.clear(); },
                                    [] (const juce::AudioBuffer<float>&, const juce::AudioBuffer<float>&) {},
                                    [&] (double fraction)
                                    {
                                        firstFraction = fraction;
                                        return false;
                                    }),
                  RenderError);

    // The whole length is one input sample plus the tail, 2764800001. A total that had wrapped
    // round at 32 bits would give another fraction.
    EXPECT_DOUBLE_EQ (firstFraction, (double) Renderer::maxStretchSamples / (1.0 + (double) tail));
}

//==============================================================================
class RenderFailsPartWay  : public testing::Test
{
protected:
    void SetUp() override
    {
        // The older out.wav beside the input lets the tests notice a failed render that overwrites
        // or removes it. The snapshot comes last so that it holds both files.
        writeWav (folder / "in.wav", makeHits (1, 88200, rate, 8), rate, 16);
        (folder / "out.wav").replaceWithText ("an earlier render");
        before = folder.snapshot();
    }

    // Asks for a saved state and a plot as well as the audio, so a run that fails has three output
    // files to leave no trace of.
    juce::StringArray arguments (const juce::String& tail) const
    {
        auto command = renderCommand();
        command.addArray ({ "--tail", tail,
                            "--save-state", (folder / "out.state").getFullPathName(),
                            "--plot", (folder / "out.png").getFullPathName(),
                            (folder / "in.wav").getFullPathName(), (folder / "out.wav").getFullPathName() });
        return command;
    }

    /** Whether the folder shows a file of the render's own, or (on Linux) the process
        holds one open there. */
    bool hasBegunWriting ([[maybe_unused]] const ChildProgram& render) const
    {
        // Only the number of entries is compared, which is enough to notice a new name in the
        // folder.
        if (folder.snapshot().size() != before.size())
            return true;

       #if ! JUCE_WINDOWS
        // Each entry in /proc/<pid>/fd is a link to something the process holds open. One that
        // leads into the scratch folder, other than the input, is an output, even if the folder
        // lists no new name for it.
        for (const auto& entry : juce::RangedDirectoryIterator ("/proc/" + juce::String (render.processId()) + "/fd", false, "*",
                                                                juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
            if (entry.getFile().getLinkedTarget().getFullPathName().startsWith (folder.get().getFullPathName())
                && entry.getFile().getLinkedTarget() != folder / "in.wav")
                return true;
       #endif

        return false;
    }

    /** Waits until the render has begun writing; false if it never does. */
    bool waitUntilWriting (const ChildProgram& render) const
    {
        // 6000 tries with 5 ms between them give a slow start at least 30 seconds.
        for (int attempt = 0; attempt < 6000; ++attempt)
        {
            if (hasBegunWriting (render))
                return true;

            juce::Thread::sleep (5);
        }

        return false;
    }

    ScratchFolder folder;
    std::map<juce::String, std::string> before;
};

TEST_F (RenderFailsPartWay, WhenTheFileCannotBeWrittenItSaysSoAndLeavesEveryFileAsItWas)
{
   #if JUCE_WINDOWS
    GTEST_SKIP() << "Windows has no file size limit of a process, with which a write fails part-way through";
   #else
    // Under a file size limit of a few kilobytes the output cannot be written whole.
    juce::StringArray command { "/bin/sh", "-c", "ulimit -f 16 && exec \"$0\" \"$@\"" };
    // The shell takes the first word added here as $0 and the rest as $@, so paths with spaces
    // stay whole. Because of exec the render replaces the shell, and the exit code is its own.
    command.addArray (arguments ("1"));
    const auto run = runCommand (command);

    // Going over the limit raises SIGXFSZ, which ends a process by default. An exit code of 1 with
    // a message shows that the render got the failed write back as an error instead.
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.startsWith ("ondravell-render: cannot write")) << run.output;
    EXPECT_TRUE (folder.snapshot() == before) << "files were left or changed";
   #endif
}

TEST_F (RenderFailsPartWay, WhenItIsKilledItLeavesEveryFileAsItWas)
{
    // An hour of tail keeps it busy long enough to be caught writing, as the OOM killer would.
    const juce::TemporaryFile log;
    ChildProgram render (wordsOf (arguments ("3600")), log.getFile());
    ASSERT_TRUE (render.hasStarted());

    const auto caught = waitUntilWriting (render);
    // The kill comes before the assertions, since a failed ASSERT returns at once and would skip
    // it.
    const auto killed = render.kill();

    ASSERT_TRUE (caught) << "the render never began writing";
    ASSERT_TRUE (killed) << "the render ended before it was killed";
    EXPECT_TRUE (folder.snapshot() == before) << "files were left or changed";
}

TEST_F (RenderFailsPartWay, SignalsWhileItWritesLeaveEveryFileAsItWas)
{
   #if JUCE_WINDOWS
    GTEST_SKIP() << "POSIX signals: Windows sends a console program no signal from outside (its Ctrl-C reaches "
                    "only the programs of one console)";
   #else
    // A SIGINT stops it at the next block, with its one line; SIGTERM and SIGHUP end it
    // at once, and the files it was writing vanish with it.
    for (const auto signal : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (strsignal (signal));
        const juce::TemporaryFile log;
        ChildProgram render (wordsOf (arguments ("3600")), log.getFile());
        ASSERT_TRUE (render.hasStarted());

        const auto caught = waitUntilWriting (render);
        render.sendSignal (signal);
        // Comes back empty if the child is still running after 10 seconds.
        const auto ending = render.waitForEnd (10000);

        ASSERT_TRUE (caught) << "the render never began writing";
        ASSERT_TRUE (ending.has_value()) << "still running 10 s after the signal";

        if (signal == SIGINT)
        {
            // SIGINT must lead to an ordinary exit with code 1, not to death by the signal; for
            // the other two the signal itself has to be the recorded cause.
            EXPECT_TRUE (ending->exited && ending->exitCode == 1) << "exit code " << ending->exitCode << ", signal " << ending->signal;
            EXPECT_EQ (log.getFile().loadFileAsString(), "ondravell-render: interrupted\n");
        }
        else
        {
            EXPECT_EQ (ending->signal, signal);
        }

        // The next signal's run uses the same folder. A file left here would make hasBegunWriting
        // true at once, before that run had written anything.
        EXPECT_TRUE (folder.snapshot() == before) << "files were left or changed";
    }
   #endif
}

TEST (RenderSignals, ARunStuckWhereNoBlockEndsIsEndedBySigtermSighupOrASecondSigint)
{
   #if JUCE_WINDOWS
    GTEST_SKIP() << "POSIX signals and named pipes in the file system: Windows has neither";
   #else
    // Opening a named pipe that nothing writes to never returns, as a reader stuck inside
    // JUCE would not: the flag a first SIGINT sets is never read there.
    struct Case { std::vector<int> signals; };
    // SIGINT is sent twice because the first only sets the flag; the others must work the first
    // time.
    const Case cases[] = { { { SIGINT, SIGINT } }, { { SIGTERM } }, { { SIGHUP } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (strsignal (c.signals.front())) + " x" + juce::String ((int) c.signals.size()));

        // The pipe gets a folder of its own because snapshot() loads what it finds, and loading
        // the pipe would block the test just as it blocks the render.
        ScratchFolder pipeFolder, outputs;
        const auto pipe = pipeFolder / "in.wav";
        ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

        auto command = renderCommand();
        command.addArray ({ pipe.getFullPathName(), (outputs / "out.wav").getFullPathName() });
        const juce::TemporaryFile log;
        ChildProgram render (wordsOf (command), log.getFile());
        ASSERT_TRUE (render.hasStarted());

        // Linux shows here the kernel function a process is sleeping in; wait_for_partner is where
        // opening a named pipe waits for its other end. Signalling earlier would test the start of
        // the program and not the stuck read.
        const auto wchan = juce::File ("/proc/" + juce::String (render.processId()) + "/wchan");
        auto stuck = false;

        for (int attempt = 0; attempt < 2000 && ! stuck; ++attempt)
        {
            stuck = wchan.loadFileAsString() == "wait_for_partner";

            if (! stuck)
                juce::Thread::sleep (5);
        }

        ASSERT_TRUE (stuck) << "the render never got stuck opening the pipe";

        for (size_t i = 0; i < c.signals.size(); ++i)
        {
            if (i > 0)
            {
                // A second SIGINT sent while the first is still pending would be merged with it,
                // so the first gets 200 ms to be delivered. The run must then still be alive.
                juce::Thread::sleep (200);
                EXPECT_FALSE (render.waitForEnd (0).has_value()) << "a first SIGINT ended the run";
            }

            render.sendSignal (c.signals[i]);
        }

        const auto ending = render.waitForEnd (5000);

        ASSERT_TRUE (ending.has_value()) << "still running 5 s after the signal";
        // Death by the last signal sent, with one line in the log, is expected in each case, also
        // after two SIGINTs.
        EXPECT_EQ (ending->signal, c.signals.back());
        EXPECT_EQ (log.getFile().loadFileAsString(), "ondravell-render: interrupted\n");
        EXPECT_TRUE (outputs.snapshot().empty()) << "a file was left";
    }
   #endif
}
