/*
    The audio thread through each built binary's own audio entry point, as a host
    drives it: every allocation on the calling thread (operator new in every form
    and the C allocation functions, tests/support/AllocationCounter) is counted
    from the second process call on, with automation and events arriving in the
    blocks, and must stay at zero. The first call may still set up what the
    wrappers make lazily; everything after it is what a host's audio thread runs.
*/

#include "BareVst2Host.h"
#include "BareVst3Host.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int maxBlockSize = 512;

    // Block lengths as hosts vary them (loop points, automation splits), never
    // beyond the size they announced.
    constexpr std::array<int, 6> blockLengths { 512, 64, 1, 511, 256, 500 };
    constexpr int numBlocks = 120;

    struct StereoBlock
    {
        std::array<float, maxBlockSize> left {}, right {}, outLeft {}, outRight {};

        // Drum-like input: a decaying burst every 24000 samples, so the rattle runs.
        void fill (long long startSample, int numSamples)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto t = (double) ((startSample + i) % 24000);
                const auto value = (float) (0.8 * std::exp (-t / 800.0) * std::sin (t * 0.3));
                left[(size_t) i] = value;
                right[(size_t) i] = -value;
            }
        }
    };

    // A normalised value that changes every block and sweeps the whole range.
    double automationValue (int block, int parameter)
    {
        return 0.5 + 0.5 * std::sin (0.37 * block + parameter);
    }
}

TEST (RealtimeThroughTheWrappers, Vst3ProcessAllocatesNothingAfterItsFirstCall)
{
    if (! ScopedAllocationCounter::isAvailable)
        GTEST_SKIP() << "the allocation functions are not replaced in this build";

    auto* factory = BuiltPlugins::vst3Factory();
    ASSERT_NE (factory, nullptr) << "cannot load " << BuiltPlugins::vst3Binary();

    BareVst3::Instance instance (*factory);
    ASSERT_TRUE (instance.isValid());

    const auto parameterIds = instance.getParameterIds();
    ASSERT_EQ (parameterIds.size(), (size_t) BuiltPlugins::numParameters);
    const auto bypassId = instance.getBypassId();

    ASSERT_TRUE (instance.start (sampleRate, maxBlockSize));

    StereoBlock block;
    long long position = 0;
    std::size_t allocations = 0;

    for (int b = 0; b < numBlocks; ++b)
    {
        const auto numSamples = blockLengths[(size_t) b % blockLengths.size()];
        block.fill (position, numSamples);

        // Automation on every parameter, some at two points in the block; the
        // wrapper's bypass switched on and off again now and then.
        for (size_t p = 0; p < parameterIds.size(); ++p)
        {
            instance.inputChanges.add (parameterIds[p], 0, automationValue (b, (int) p));

            if (numSamples > 1 && p % 3 == 0)
                instance.inputChanges.add (parameterIds[p], numSamples - 1, automationValue (b + 1, (int) p));
        }

        if (bypassId != BareVst3::Vst::kNoParamId && b % 20 == 10)
            instance.inputChanges.add (bypassId, 0, 1.0);

        if (bypassId != BareVst3::Vst::kNoParamId && b % 20 == 12)
            instance.inputChanges.add (bypassId, 0, 0.0);

        BareVst3::Vst::Event noteOn {};
        noteOn.type = BareVst3::Vst::Event::kNoteOnEvent;
        noteOn.sampleOffset = numSamples / 2;
        noteOn.noteOn.pitch = 38;
        noteOn.noteOn.velocity = 0.9f;
        instance.events.addEvent (noteOn);

        {
            ScopedAllocationCounter counter;
            EXPECT_EQ (instance.process (block.left.data(), block.right.data(), numSamples), BareVst3::kResultTrue);

            // Now and then a call without audio that only hands over a change.
            if (b % 10 == 5)
            {
                instance.inputChanges.add (parameterIds[(size_t) b % parameterIds.size()], 0, automationValue (b, 0));
                EXPECT_EQ (instance.flushParameters(), BareVst3::kResultTrue);
            }

            if (b > 0)
                allocations += counter.getCount();
        }

        position += numSamples;
    }

    EXPECT_EQ (allocations, 0u) << "heap calls in " << numBlocks - 1 << " process calls after the first";
    EXPECT_TRUE (std::isfinite (block.left[0]) && std::isfinite (block.right[0]));
}

TEST (RealtimeThroughTheWrappers, Vst2ProcessReplacingAllocatesNothingAfterItsFirstCall)
{
    if (! ScopedAllocationCounter::isAvailable)
        GTEST_SKIP() << "the allocation functions are not replaced in this build";

    BareVst2::Instance instance;
    ASSERT_TRUE (instance.isValid()) << "cannot load " << BuiltPlugins::vst2Plugin() << ": " << dlerror();

    auto& effect = instance.getEffect();
    ASSERT_EQ (effect.numParams, BuiltPlugins::numParameters);
    instance.start ((float) sampleRate, maxBlockSize);

    // Events as a host sends them before each block (the plug-in takes no MIDI, and
    // says so, but hosts send what they have all the same).
    VstMidiEvent note {};
    note.type = kVstMidiType;
    note.byteSize = (VstInt32) sizeof (note);
    const unsigned char noteOn[] = { 0x90, 38, 100 };
    std::memcpy (note.midiData, noteOn, sizeof (noteOn));

    struct OneEvent { VstInt32 numEvents; VstIntPtr reserved; VstEvent* events[2]; } events { 1, 0, { (VstEvent*) &note, nullptr } };

    StereoBlock block;
    long long position = 0;
    std::size_t allocations = 0;

    for (int b = 0; b < numBlocks; ++b)
    {
        const auto numSamples = blockLengths[(size_t) b % blockLengths.size()];
        block.fill (position, numSamples);

        {
            ScopedAllocationCounter counter;

            // A host's automation reaches the plug-in on the audio thread, between blocks.
            for (int p = 0; p < effect.numParams; ++p)
                effect.setParameter (&effect, p, (float) automationValue (b, p));

            instance.dispatch (effProcessEvents, 0, 0, &events);
            instance.process (block.left.data(), block.right.data(), block.outLeft.data(), block.outRight.data(), numSamples);

            if (b > 0)
                allocations += counter.getCount();
        }

        position += numSamples;
    }

    EXPECT_EQ (allocations, 0u) << "heap calls in " << numBlocks - 1 << " blocks after the first";
    EXPECT_TRUE (std::isfinite (block.outLeft[0]) && std::isfinite (block.outRight[0]));
}
