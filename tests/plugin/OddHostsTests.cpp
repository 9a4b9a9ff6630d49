#include "support/BlockRunner.h"
#include "support/DrumHits.h"
#include "support/NonFinite.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <psapi.h>
#else
 #include <unistd.h>
#endif

/*  What hosts do to a processor besides playing: odd rates, block sizes and
    layouts, preparing again, and many instances made and destroyed.
*/
namespace
{
    /** Feeds the processor blocks of the given sizes, cut from a looping drum signal. */
    OutputSummary processBlocks (OndravellAudioProcessor& processor, int numChannels, std::initializer_list<int> blockSizes, int repeats = 3)
    {
        static const auto source = drumHits (3, 20000, 5000, 800.0f);
        OutputSummary summary;
        juce::MidiBuffer midi;
        int position = 0;

        for (int r = 0; r < repeats; ++r)
        {
            for (auto blockSize : blockSizes)
            {
                juce::AudioBuffer<float> block (numChannels, blockSize);

                for (int i = 0; i < blockSize; ++i, position = (position + 1) % source.getNumSamples())
                    for (int channel = 0; channel < numChannels; ++channel)
                        block.setSample (channel, i, source.getSample (channel, position));

                processor.processBlock (block, midi);
                summary.add (block);
            }
        }

        return summary;
    }

    /** Every parameter at the end of its range that stresses the chain most. */
    void setExtremeValues (OndravellAudioProcessor& processor)
    {
        for (auto* parameter : { processor.lpPreParam, processor.lpPostParam, processor.hpPostParam })
            parameter->setValue (1.0f);

        for (auto* parameter : { processor.roomSizeParam, processor.mixParam, processor.widthParam, processor.wetParam })
            parameter->setValue (1.0f);

        processor.dampingParam->setValue (0.0f);
        processor.attackParam->setValue (0.0f);
        processor.releaseParam->setValue (0.0f);
    }

    // Far above what the chain gives for input peaking at 0.8 (about 1 with every
    // stage at its extreme), far below what an unstable filter reaches in a few
    // thousand samples.
    constexpr float outputBound = 8.0f;

    /** Resident memory of this process: its working set on Windows, else from /proc/self/statm. */
    size_t residentBytes()
    {
       #if JUCE_WINDOWS
        PROCESS_MEMORY_COUNTERS counters {};
        counters.cb = sizeof (counters);
        K32GetProcessMemoryInfo (GetCurrentProcess(), &counters, sizeof (counters));
        return (size_t) counters.WorkingSetSize;
       #else
        std::ifstream statm ("/proc/self/statm");
        size_t totalPages = 0, residentPages = 0;
        statm >> totalPages >> residentPages;
        return residentPages * (size_t) sysconf (_SC_PAGESIZE);
       #endif
    }

    constexpr bool isSanitizedBuild =
       #if defined (ONDRAVELL_SANITIZED)
        true;
       #else
        false;
       #endif
}

TEST (OddHosts, EveryRateBlockSizeAndLayoutStaysFiniteAndBounded)
{
    // Blocks of 4096 and 8192 samples are larger than the 512 given to prepareToPlay.
    for (auto sampleRate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 })
    {
        for (auto numChannels : { 1, 2 })
        {
            for (auto extremes : { false, true })
            {
                SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (numChannels) + " channels"
                              + (extremes ? ", extreme values" : ", initial values"));

                OndravellAudioProcessor processor;
                EXPECT_TRUE (prepareAsHost (processor, numChannels, sampleRate, 512));

                if (extremes)
                    setExtremeValues (processor);

                const auto summary = processBlocks (processor, numChannels, { 0, 1, 2, 3, 17, 4096, 8192 });
                EXPECT_EQ (summary.nonFinite, 0);
                EXPECT_LT (summary.peak, outputBound);
                EXPECT_GT (summary.peak, 1.0e-3f);
            }
        }
    }
}

TEST (OddHosts, PreparedAgainAtOtherRatesAndAfterRelease)
{
    for (auto numChannels : { 1, 2 })
    {
        OndravellAudioProcessor processor;
        setExtremeValues (processor);

        struct Step { double sampleRate; int blockSize; bool releaseFirst; };
        for (auto step : { Step { 44100.0, 512, false }, Step { 44100.0, 512, false }, Step { 96000.0, 64, false },
                           Step { 8000.0, 8192, true }, Step { 384000.0, 32, true }, Step { 22050.0, 1024, false } })
        {
            SCOPED_TRACE (juce::String (step.sampleRate) + " Hz, " + juce::String (numChannels) + " channels");

            if (step.releaseFirst)
            {
                processor.releaseResources();

                // Some hosts keep calling for a while after the release.
                EXPECT_EQ (processBlocks (processor, numChannels, { step.blockSize }, 2).nonFinite, 0);
            }

            EXPECT_TRUE (prepareAsHost (processor, numChannels, step.sampleRate, step.blockSize));
            processor.releaseParam->setValueNotifyingHost (0.5f);   // brings the envelope to the new rate

            // A tenth of a second: the reverb, cleared by prepareToPlay and fully wet here,
            // stays silent for its longest delay line.
            const auto repeats = juce::jmax (3, (int) (0.1 * step.sampleRate) / (step.blockSize * 7 / 2));
            const auto summary = processBlocks (processor, numChannels, { step.blockSize, step.blockSize / 2 + 1, 2 * step.blockSize }, repeats);
            EXPECT_EQ (summary.nonFinite, 0);
            EXPECT_LT (summary.peak, outputBound);
            EXPECT_GT (summary.peak, 0.01f);
        }
    }
}

TEST (OddHosts, UnusableSampleRatesLeaveTheChainFinite)
{
    for (auto badRate : { 0.0, -44100.0, (double) notANumber, (double) infinity, 1.0e12 })
    {
        for (auto preparedBefore : { false, true })
        {
            SCOPED_TRACE (juce::String (badRate) + (preparedBefore ? " after a good prepare" : ""));

            OndravellAudioProcessor processor;

            if (preparedBefore)
            {
                EXPECT_TRUE (prepareAsHost (processor, 2, 48000.0, 256));
                processBlocks (processor, 2, { 256 }, 1);
            }

            EXPECT_TRUE (prepareAsHost (processor, 2, badRate, 256));
            processor.lpPostParam->setValueNotifyingHost (0.9f);   // forces a coefficient update at that rate

            const auto summary = processBlocks (processor, 2, { 256, 100, 512 });
            EXPECT_EQ (summary.nonFinite, 0);
            EXPECT_LT (summary.peak, outputBound);
        }
    }
}

TEST (OddHosts, BuffersWithOtherChannelCountsThanTheLayout)
{
    struct Case { int layoutChannels, bufferChannels; };
    for (auto c : { Case { 2, 0 }, Case { 2, 1 }, Case { 2, 3 }, Case { 1, 0 }, Case { 1, 2 }, Case { 1, 3 } })
    {
        SCOPED_TRACE (juce::String (c.layoutChannels) + "-channel layout, " + juce::String (c.bufferChannels) + "-channel buffers");

        OndravellAudioProcessor processor;
        EXPECT_TRUE (prepareAsHost (processor, c.layoutChannels, 44100.0, 512));
        setExtremeValues (processor);

        const auto summary = processBlocks (processor, c.bufferChannels, { 512, 1, 700 });
        EXPECT_EQ (summary.nonFinite, 0);
        EXPECT_LT (summary.peak, outputBound);
    }
}

//==============================================================================
/* A host that scans plug-ins or rebuilds a session creates and destroys instances
   over and over. In plain builds resident memory must not grow with the count; in
   sanitizer builds LeakSanitizer checks the same loop for leaks at exit instead. */
TEST (ManyInstances, AThousandCreatedAndDestroyedWithoutGrowth)
{
    const auto createRunAndDestroy = []
    {
        auto processor = std::make_unique<OndravellAudioProcessor>();
        EXPECT_TRUE (prepareAsHost (*processor, 2, 48000.0, 512));
        processBlocks (*processor, 2, { 512 }, 1);

        juce::MemoryBlock state;
        processor->getStateInformation (state);
        processor->setStateInformation (state.getData(), (int) state.getSize());
    };

    for (int i = 0; i < 100; ++i)
        createRunAndDestroy();

    const auto before = residentBytes();

    for (int i = 100; i < 1000; ++i)
        createRunAndDestroy();

    const auto after = residentBytes();

    if (isSanitizedBuild)
        GTEST_SKIP() << "the sanitizer's allocator holds on to freed memory; leaks are left to LeakSanitizer";

    // An instance holds well over 100 kB (impulse response, convolver, reverb): losing
    // even a fifth of that per instance would exceed this bound 900 times over.
    constexpr size_t allowedGrowth = 16 * 1024 * 1024;
    EXPECT_LT (after, before + allowedGrowth) << "grew by " << (after - before) / 1024 << " kB over 900 instances";
}
