/*
    Changes a host makes while the audio runs, through each built binary's own audio
    entry point: automation of GAIN at every block boundary, and the host's bypass
    (the VST3's bypass parameter, VST 2.4's effSetBypass) going on and off. What
    comes out must move without a click, and nothing on the calling thread may
    allocate from the second process call on.
*/

#include "BareVst2Host.h"
#include "BareVst3Host.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr double twoPi = 6.283185307179586;

    int indexOf (const char* id)
    {
        for (size_t i = 0; i < BuiltPlugins::parameters.size(); ++i)
            if (std::strcmp (BuiltPlugins::parameters[i].id, id) == 0)
                return (int) i;

        return -1;
    }

    double decibelsToGain (double decibels)     { return std::pow (10.0, decibels / 20.0); }

    // GAIN runs from -12 to +12 dB on the host's scale.
    double normalisedGain (double decibels)     { return (decibels + 12.0) / 24.0; }

    /** A host as the tests drive it: parameters and its bypass set between blocks,
        stereo blocks with separate inputs and outputs. */
    struct Host
    {
        virtual ~Host() = default;
        virtual bool isValid() const = 0;
        virtual void setParameter (int index, double normalised) = 0;
        virtual void setBypass (bool) = 0;
        virtual void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples) = 0;
    };

    struct Vst3Host  : Host
    {
        explicit Vst3Host (int maxBlockSize)
        {
            if (auto* factory = BuiltPlugins::vst3Factory())
            {
                instance = std::make_unique<BareVst3::Instance> (*factory);

                if (instance->isValid() && instance->start (sampleRate, maxBlockSize))
                {
                    ids = instance->getParameterIds();
                    bypassId = instance->getBypassId();
                }
            }
        }

        bool isValid() const override
        {
            return instance != nullptr && ids.size() == (size_t) BuiltPlugins::numParameters && bypassId != BareVst3::Vst::kNoParamId;
        }

        // As a host's automation: the change at the start of the next block.
        void setParameter (int index, double normalised) override  { instance->inputChanges.add (ids[(size_t) index], 0, normalised); }
        void setBypass (bool on) override                           { instance->inputChanges.add (bypassId, 0, on ? 1.0 : 0.0); }

        void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples) override
        {
            std::memcpy (outL, inL, sizeof (float) * (size_t) numSamples);
            std::memcpy (outR, inR, sizeof (float) * (size_t) numSamples);
            instance->process (outL, outR, numSamples);
        }

        std::unique_ptr<BareVst3::Instance> instance;
        std::vector<BareVst3::Vst::ParamID> ids;
        BareVst3::Vst::ParamID bypassId = BareVst3::Vst::kNoParamId;
    };

    struct Vst2Host  : Host
    {
        explicit Vst2Host (int maxBlockSize)
        {
            if (instance.isValid())
                instance.start ((float) sampleRate, maxBlockSize);
        }

        bool isValid() const override   { return instance.isValid(); }

        void setParameter (int index, double normalised) override
        {
            auto& effect = instance.getEffect();
            effect.setParameter (&effect, index, (float) normalised);
        }

        // The opcode VST 2.4 hosts send to a plug-in that answers canDo "bypass".
        void setBypass (bool on) override       { instance.dispatch (effSetBypass, 0, on ? 1 : 0); }

        void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples) override
        {
            instance.process (const_cast<float*> (inL), const_cast<float*> (inR), outL, outR, numSamples);
        }

        BareVst2::Instance instance;
    };

    std::unique_ptr<Host> makeHost (const std::string& format, int maxBlockSize)
    {
        if (format == "VST3")
            return std::make_unique<Vst3Host> (maxBlockSize);

        return std::make_unique<Vst2Host> (maxBlockSize);
    }

    /** Runs the input through in blocks; before each block, `beforeBlock (host, block)`
        makes the host's changes. Counts allocations from the second block on. */
    template <typename BeforeBlock>
    std::vector<float> render (Host& host, const std::vector<float>& input, int blockSize,
                               BeforeBlock&& beforeBlock, std::size_t& allocations)
    {
        std::vector<float> outL (input.size()), outR (input.size());
        allocations = 0;

        for (size_t start = 0, block = 0; start < input.size(); start += (size_t) blockSize, ++block)
        {
            const auto length = (int) std::min ((size_t) blockSize, input.size() - start);
            ScopedAllocationCounter counter;
            beforeBlock (host, (int) block);
            host.process (input.data() + start, input.data() + start, outL.data() + start, outR.data() + start, length);

            if (block > 0)
                allocations += counter.getCount();
        }

        EXPECT_EQ (outL, outR) << "the same input on both channels, and the rattle shared equally";
        return outL;
    }

    std::vector<float> sine (size_t length, double amplitude)
    {
        std::vector<float> samples (length);

        for (size_t i = 0; i < length; ++i)
            samples[i] = (float) (amplitude * std::sin (twoPi * 100.0 * (double) i / sampleRate));

        return samples;
    }

    float largestStep (const std::vector<float>& samples, size_t start, size_t end)
    {
        auto largest = 0.0f;

        for (auto i = start + 1; i < end; ++i)
            largest = std::max (largest, std::abs (samples[i] - samples[i - 1]));

        return largest;
    }

    double rms (const std::vector<float>& samples, size_t start, size_t end)
    {
        double sum = 0.0;

        for (auto i = start; i < end; ++i)
            sum += (double) samples[i] * samples[i];

        return std::sqrt (sum / (double) (end - start));
    }

    const std::vector<std::string> formats { "VST3", "VST2" };
}

//==============================================================================
TEST (TransitionsThroughTheWrappers, GainAutomatedAtEveryBlockBoundaryMovesWithoutJumps)
{
    // A 100 Hz sine, dry only, with GAIN swung between -12 and +12 dB at every
    // 1024-sample boundary: the output may step no more than the sine itself does at
    // the louder gain.
    constexpr int blockSize = 1024;
    constexpr double amplitude = 0.25;
    const auto input = sine (40 * blockSize, amplitude);
    const auto ownStep = (float) (decibelsToGain (12.0) * amplitude * twoPi * 100.0 / sampleRate);

    for (const auto& format : formats)
    {
        SCOPED_TRACE (format);
        auto host = makeHost (format, blockSize);
        ASSERT_TRUE (host->isValid());

        std::size_t allocations = 0;
        const auto output = render (*host, input, blockSize, [] (Host& h, int block)
        {
            h.setParameter (indexOf ("WET"), 0.0);
            h.setParameter (indexOf ("GAIN"), normalisedGain (block % 2 == 0 ? -12.0 : 12.0));
        }, allocations);

        // The first block takes its setting at once; from the second on, every change ramps.
        const auto ratio = largestStep (output, blockSize - 1, output.size()) / ownStep;
        std::printf ("%s: largest step %.3g times the sine's own at +12 dB\n", format.c_str(), (double) ratio);
        EXPECT_LE (ratio, 1.1f);
        // The ramp, 20 ms, ends before the next boundary (21.3 ms on): the last samples of
        // the block have the louder gain.
        for (auto i = output.size() - 32; i < output.size(); ++i)
            ASSERT_NEAR (output[i], input[i] * (float) decibelsToGain (12.0), 1.0e-5f) << "sample " << i;
        EXPECT_EQ (allocations, 0u);
    }
}

TEST (TransitionsThroughTheWrappers, BypassCrossFadesTheDrySignalInAndOut)
{
    // WET 0 and GAIN -12 dB: the plug-in's output is the input at a quarter, and the
    // bypass takes it to the input as it is and back, with the two aligned throughout.
    constexpr int blockSize = 512;
    constexpr size_t on = 10 * blockSize, off = 30 * blockSize;
    constexpr double amplitude = 0.5;
    const auto input = sine (40 * blockSize, amplitude);
    const auto processedGain = (float) decibelsToGain (-12.0);
    const auto fewMilliseconds = (size_t) (0.010 * sampleRate);
    const auto ownStep = (float) (amplitude * twoPi * 100.0 / sampleRate);

    for (const auto& format : formats)
    {
        SCOPED_TRACE (format);
        auto host = makeHost (format, blockSize);
        ASSERT_TRUE (host->isValid());

        std::size_t allocations = 0;
        const auto output = render (*host, input, blockSize, [] (Host& h, int block)
        {
            if (block == 0)
            {
                h.setParameter (indexOf ("WET"), 0.0);
                h.setParameter (indexOf ("GAIN"), normalisedGain (-12.0));
            }

            if (block == (int) (on / blockSize))    h.setBypass (true);
            if (block == (int) (off / blockSize))   h.setBypass (false);
        }, allocations);

        for (size_t i = 0; i < output.size(); ++i)
        {
            const auto processed = processedGain * input[i];
            const auto low = std::min (processed, input[i]), high = std::max (processed, input[i]);
            ASSERT_TRUE (output[i] >= low - 1.0e-6f && output[i] <= high + 1.0e-6f) << "sample " << i << " lies between the two";

            if (i < on || (i >= off + fewMilliseconds))
            {
                ASSERT_NEAR (output[i], processed, 1.0e-6f) << "sample " << i;
            }

            if (i >= on + fewMilliseconds && i < off)
            {
                ASSERT_EQ (output[i], input[i]) << "sample " << i << ": bypassed, the input as it came";
            }
        }

        EXPECT_GT (std::abs (output[on + 2] - processedGain * input[on + 2]), 1.0e-4f) << "the fade starts at the switch";
        EXPECT_LE (largestStep (output, on - 1, on + fewMilliseconds), 1.1f * ownStep) << "going into bypass";
        EXPECT_LE (largestStep (output, off - 1, off + fewMilliseconds), 1.1f * ownStep) << "coming out of bypass";
        EXPECT_EQ (allocations, 0u);
    }
}

TEST (TransitionsThroughTheWrappers, BypassFadesTheRattleAndTheReverbTailRatherThanStopping)
{
    // Fully wet, in a long reverb: a burst, then silence, and the tail rings. The bypass
    // goes on in the tail and off again while it still rings (the chain has run on).
    constexpr int blockSize = 512;
    constexpr size_t on = 12 * blockSize, off = 24 * blockSize;
    const auto fade = (size_t) (0.005 * sampleRate);
    std::vector<float> input (40 * blockSize, 0.0f);

    for (size_t i = 0; i < 4096; ++i)
        input[i] = (float) (0.8 * std::exp (-(double) i / 800.0) * std::sin ((double) i * 0.3));

    for (const auto& format : formats)
    {
        SCOPED_TRACE (format);
        auto host = makeHost (format, blockSize);
        ASSERT_TRUE (host->isValid());

        std::size_t allocations = 0;
        const auto output = render (*host, input, blockSize, [] (Host& h, int block)
        {
            if (block == 0)
            {
                h.setParameter (indexOf ("WET"), 1.0);
                h.setParameter (indexOf ("MIX"), 0.6);
                h.setParameter (indexOf ("ROOM_SIZE"), 0.9);
                h.setParameter (indexOf ("DAMPING"), 0.2);
            }

            if (block == (int) (on / blockSize))    h.setBypass (true);
            if (block == (int) (off / blockSize))   h.setBypass (false);
        }, allocations);

        const auto tailBefore = rms (output, on - fade, on);
        ASSERT_GT (tailBefore, 1.0e-4) << "the tail rings when the bypass goes on";

        // Into bypass the tail falls away over the fade, to the silent input.
        EXPECT_GT (rms (output, on, on + fade / 4), 0.4 * tailBefore);
        EXPECT_LT (rms (output, on + 3 * fade / 4, on + fade), 0.5 * tailBefore);
        EXPECT_EQ (rms (output, on + fade, off), 0.0);

        // Out of it, the tail the chain rang on with rises from nothing.
        const auto tailAfter = rms (output, off + fade, off + 2 * fade);
        ASSERT_GT (tailAfter, 1.0e-5) << "the chain rang on while bypassed";
        EXPECT_LT (rms (output, off, off + fade / 4), 0.5 * tailAfter);
        EXPECT_LT (std::abs (output[off]), 0.2 * tailAfter);
        EXPECT_EQ (allocations, 0u);
    }
}
