#include "engine/RattleChain.h"
#include "plugin/EmbeddedImpulseResponse.h"
#include "support/AllocationCounter.h"
#include "support/BlockRunner.h"
#include "support/DrumHits.h"
#include "support/NonFinite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

/*  The chain on its own, driven as a host's processor drives it: settings, blend and
    blocks of one or two channels, with no parameters and no AudioProcessor.
*/
namespace
{
    constexpr double sampleRate = 44100.0;

    struct PreparedChain
    {
        explicit PreparedChain (double rate = sampleRate, int blockSize = 512, RattleChain::Settings settings = {},
                                chain::ImpulseResponse response = chain::EmbeddedImpulseResponse::decode())
            : chain (std::move (response))
        {
            chain.setNoiseSeed (1234);
            chain.prepare (rate, blockSize);
            chain.set (settings);
        }

        /** Runs the buffer through in blocks, in place; numOutputs is the channels the output takes. */
        void run (juce::AudioBuffer<float>& buffer, int blockSize, int numOutputs = -1)
        {
            const auto outputs = numOutputs < 0 ? buffer.getNumChannels() : numOutputs;

            for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
            {
                const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
                chain.process ({ buffer.getWritePointer (0, start),
                                 buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, start) : nullptr,
                                 outputs }, length);
            }
        }

        RattleChain chain;
    };

    RattleChain::Blend blendOf (float wet, float pan, float gainDecibels = 0.0f)
    {
        RattleChain::Blend blend;
        blend.wet = wet;
        blend.pan = pan;
        blend.gainDecibels = gainDecibels;
        return blend;
    }

    bool sameBits (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB, int start, int length)
    {
        return std::memcmp (a.getReadPointer (channelA, start), b.getReadPointer (channelB, start), sizeof (float) * (size_t) length) == 0;
    }
}

//==============================================================================
TEST (RattleChain, TheBlendWeighsTheProcessedPartAndTheGainScalesTheWhole)
{
    struct Case { int numChannels; float wet, pan, gainDecibels; };

    for (auto c : { Case { 1, 0.0f, 0.5f, 0.0f }, Case { 2, 0.0f, 0.5f, -12.0f }, Case { 2, 1.0f, 0.0f, 0.0f }, Case { 2, 1.0f, 1.0f, 6.0f } })
    {
        SCOPED_TRACE (juce::String (c.numChannels) + " channels, wet " + juce::String (c.wet) + ", pan " + juce::String (c.pan));
        PreparedChain prepared;
        prepared.chain.setBlend (blendOf (c.wet, c.pan, c.gainDecibels));

        const auto input = drumHits (c.numChannels, 8192);
        auto output = input;
        prepared.run (output, 256);

        const auto gain = juce::Decibels::decibelsToGain (c.gainDecibels);

        if (c.wet == 0.0f)
        {
            for (int channel = 0; channel < c.numChannels; ++channel)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    ASSERT_NEAR (output.getSample (channel, i), input.getSample (channel, i) * gain, 1.0e-6f);
        }
        else
        {
            // Fully wet, PAN sends the processed part to one channel only.
            const auto silent = c.pan == 0.0f ? 1 : 0;
            EXPECT_EQ (output.getMagnitude (silent, 0, 8192), 0.0f);
            EXPECT_GT (output.getMagnitude (1 - silent, 0, 8192), 1.0e-3f);
        }
    }
}

TEST (RattleChain, ABlendChangedAtABlockBoundaryRampsToItsTarget)
{
    // GAIN from -24 to +6 dB and WET from 0 to 1 at once, at sample 8192, on a 100 Hz sine.
    // The rattle is kept below 400 Hz and out of the reverb, so that its own steps from
    // sample to sample are small and a jump in the blend shows.
    RattleChain::Settings settings;
    settings.lpPostHz = 400.0;
    settings.hpPostHz = 20.0;
    settings.mix = 0.0f;

    constexpr int change = 8192, length = 2 * change;
    const auto rampSamples = (int) std::lround (sampleRate * RattleChain::blendRampSeconds);
    const auto from = blendOf (0.0f, 0.5f, -24.0f), to = blendOf (1.0f, 0.5f, 6.0f);

    juce::AudioBuffer<float> sine (2, length);

    for (int i = 0; i < length; ++i)
        for (int channel = 0; channel < 2; ++channel)
            sine.setSample (channel, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 100.0 * i / sampleRate));

    const auto largestStep = [] (const juce::AudioBuffer<float>& b, int channel, int start, int end)
    {
        auto largest = 0.0f;

        for (int i = start + 1; i < end; ++i)
            largest = juce::jmax (largest, std::abs (b.getSample (channel, i) - b.getSample (channel, i - 1)));

        return largest;
    };

    for (auto blockSize : { 64, 4096 })
    {
        SCOPED_TRACE ("blocks of " + juce::String (blockSize));

        const auto render = [&] (const RattleChain::Blend& first, const RattleChain::Blend& second)
        {
            PreparedChain prepared (sampleRate, blockSize, settings);
            auto buffer = sine;
            juce::AudioBuffer<float> before (buffer.getArrayOfWritePointers(), 2, 0, change);
            juce::AudioBuffer<float> after (buffer.getArrayOfWritePointers(), 2, change, length - change);
            prepared.chain.setBlend (first);
            prepared.run (before, blockSize);
            prepared.chain.setBlend (second);
            prepared.run (after, blockSize);
            return buffer;
        };

        const auto stepped = render (from, to);
        const auto atStart = render (from, from);
        const auto atTarget = render (to, to);

        for (int channel = 0; channel < 2; ++channel)
        {
            // The rattle is the same in all three: only the blend differs.
            EXPECT_TRUE (sameBits (stepped, channel, atStart, channel, 0, change));
            EXPECT_TRUE (sameBits (stepped, channel, atTarget, channel, change + rampSamples, length - change - rampSamples))
                << "the target is reached, exactly, within the ramp";
            EXPECT_FALSE (sameBits (stepped, channel, atTarget, channel, change + rampSamples - 2, 1)) << "a ramp, not a step";

            // Across the change no step is larger than the signal's own on either side of it.
            const auto ownStep = juce::jmax (largestStep (atStart, channel, change - rampSamples, change + rampSamples),
                                             largestStep (atTarget, channel, change - rampSamples, change + rampSamples));
            EXPECT_GT (ownStep, 0.0f);
            EXPECT_LE (largestStep (stepped, channel, change - 1, change + rampSamples + 1), 1.1f * ownStep);
        }
    }
}

TEST (RattleChain, LpPostSweptFastInLongBlocksMovesWithoutClicks)
{
    // LP_POST from 20 kHz down to 20 Hz in two seconds, a new value every 4096 samples, on
    // the rattle of a steady tone. A click is energy far above the band where a block
    // starts: above 12 kHz, once the cut-off is below 2 kHz, against the band's own there
    // just before and after.
    RattleChain::Settings settings;
    settings.hpPostHz = 10.0;
    settings.mix = 0.0f;

    constexpr int blockSize = 4096, length = 2 * 44100;
    PreparedChain prepared (sampleRate, blockSize, settings);
    prepared.chain.setBlend (blendOf (1.0f, 0.5f));

    juce::AudioBuffer<float> buffer (1, length);

    for (int i = 0; i < length; ++i)
        buffer.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 200.0 * i / sampleRate));

    const auto cutoffAt = [] (int sample)    { return 20000.0 * std::pow (0.001, (double) sample / length); };

    for (int start = 0; start < length; start += blockSize)
    {
        settings.lpPostHz = cutoffAt (start);
        prepared.chain.set (settings);
        prepared.chain.process ({ buffer.getWritePointer (0, start), nullptr, 1 }, juce::jmin (blockSize, length - start));
    }

    std::vector<juce::IIRFilter> highPasses (4);

    for (auto& highPass : highPasses)
        highPass.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, 12000.0));

    std::vector<double> above (length);

    for (int i = 0; i < length; ++i)
    {
        auto sample = buffer.getSample (0, i);

        for (auto& highPass : highPasses)
            sample = highPass.processSingleSampleRaw (sample);

        above[(size_t) i] = (double) sample * sample;
    }

    const auto energy = [&above] (int from, int to)
    {
        return std::accumulate (above.begin() + from, above.begin() + to, 0.0) / (to - from);
    };

    int boundariesChecked = 0;

    for (int boundary = blockSize; boundary + blockSize < length; boundary += blockSize)
    {
        if (cutoffAt (boundary) > 2000.0)
            continue;

        const auto around = juce::jmax (energy (boundary - 1024, boundary - 64), energy (boundary + 192, boundary + 1152));
        EXPECT_LT (energy (boundary - 64, boundary + 192), 2.0 * around)
            << "at " << boundary << ", LP_POST " << cutoffAt (boundary) << " Hz";
        ++boundariesChecked;
    }

    EXPECT_GE (boundariesChecked, 10);
}

TEST (RattleChain, TheSecondChannelIsTheFirstUntilABlockCameWithOneChannel)
{
    RattleChain::Settings settings;
    settings.mix = 0.0f;   // no reverb: what is left is the band-limited noise, which the pan shares out

    // Two channels from the start: the same noise through filters in the same state.
    PreparedChain stereo (sampleRate, 512, settings);
    stereo.chain.setBlend (blendOf (1.0f, 0.5f));
    auto both = drumHits (2, 8192);
    stereo.run (both, 512, 3);
    EXPECT_GT (both.getMagnitude (0, 0, 8192), 1.0e-3f);
    EXPECT_TRUE (sameBits (both, 0, both, 1, 0, 8192));

    // One block with the first channel only moves the first channel's filters alone:
    // from then on the second channel's filters have their own state and output.
    PreparedChain mixed (sampleRate, 512, settings);
    mixed.chain.setBlend (blendOf (1.0f, 0.5f));
    auto first = drumHits (1, 2048);
    mixed.run (first, 512, 1);
    auto after = drumHits (2, 8192);
    mixed.run (after, 512, 3);
    EXPECT_GT (after.getMagnitude (1, 0, 8192), 1.0e-3f);
    EXPECT_FALSE (sameBits (after, 0, after, 1, 0, 8192));
}

TEST (RattleChain, SamplesThatAreNotFiniteAreCountedAndCountAsSilence)
{
    for (auto numChannels : { 1, 2 })
    {
        const auto render = [numChannels] (float bad, std::int64_t& count)
        {
            PreparedChain prepared;
            prepared.chain.setBlend (blendOf (0.5f, 0.5f));
            auto buffer = drumHits (numChannels, 20000);

            for (int channel = 0; channel < numChannels; ++channel)
                for (auto position : { 10, 700, 701, 15000 })
                    buffer.setSample (channel, position, bad);

            prepared.run (buffer, 300);
            count = prepared.chain.getNumNonFiniteInputSamples();
            return buffer;
        };

        for (auto bad : { notANumber, infinity, -infinity })
        {
            std::int64_t badCount = 0, silentCount = 0;
            const auto poisoned = render (bad, badCount);
            const auto silenced = render (0.0f, silentCount);

            EXPECT_EQ (badCount, 4 * numChannels) << numChannels << " channels";
            EXPECT_EQ (silentCount, 0);

            for (int channel = 0; channel < numChannels; ++channel)
                EXPECT_TRUE (sameBits (poisoned, channel, silenced, channel, 0, 20000)) << numChannels << " channels, " << bad;
        }
    }
}

TEST (RattleChain, UnusableRatesLeaveTheChainFiniteAndUsableOnesRunIt)
{
    for (auto rate : { 0.0, 195.0, 999.0, 2.0e6, (double) notANumber, 1000.0, 8000.0, 192000.0 })
    {
        PreparedChain prepared (rate, 256);
        prepared.chain.setBlend (blendOf (1.0f, 0.5f));
        auto buffer = drumHits (2, 4096, 1000);
        prepared.run (buffer, 256);

        EXPECT_TRUE (allFinite (buffer)) << rate << " Hz";

        if (RattleChain::isUsableSampleRate (rate))
        {
            EXPECT_GT (buffer.getMagnitude (0, 4096), 1.0e-3f) << rate << " Hz";
        }
    }
}

TEST (RattleChain, WithoutAResponseOnlyTheDryInputComesOut)
{
    // No samples, or samples without a channel: nothing to convolve, so no envelope, no
    // noise and no reverb, at the base rate and where the response would be interpolated.
    for (auto numResponseChannels : { 0, 2 })
    {
        for (auto rate : { 44100.0, 96000.0 })
        {
            chain::ImpulseResponse response;
            response.samples.setSize (numResponseChannels, numResponseChannels == 0 ? 100 : 0);

            PreparedChain prepared (rate, 512, {}, std::move (response));
            const auto blend = blendOf (0.5f, 0.5f);
            prepared.chain.setBlend (blend);

            const auto input = drumHits (2, 8192);
            auto buffer = input;
            prepared.run (buffer, 512);

            auto largestError = 0.0f;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    largestError = std::max (largestError, std::abs (buffer.getSample (channel, i) - input.getSample (channel, i) * blend.dryGain()));

            EXPECT_GT (input.getMagnitude (0, 8192), 0.1f);
            EXPECT_LT (largestError, 1.0e-6f) << numResponseChannels << " response channels, " << rate << " Hz";
        }
    }
}

TEST (RattleChain, AllocatesNothingAfterPrepare)
{
    if (! ScopedAllocationCounter::isAvailable)
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";

    // At the high rates the response is interpolated in prepare, never in a block.
    for (auto rate : { 48000.0, 96000.0, 192000.0, 768000.0 })
    {
        PreparedChain prepared (rate, 512);
        auto buffer = drumHits (2, 8192);

        ScopedAllocationCounter allocations;
        prepared.chain.set ({});
        prepared.chain.setBlend (blendOf (0.3f, 0.5f));
        prepared.run (buffer, 4096);       // longer than prepared: processed in pieces
        prepared.run (buffer, 1, 1);
        EXPECT_EQ (allocations.getCount(), 0u) << rate << " Hz";
    }
}

TEST (RattleChain, TheTailGrowsWithReleaseRoomAndMix)
{
    RattleChain chain (chain::EmbeddedImpulseResponse::decode());
    RattleChain::Settings settings;
    const auto atDefaults = chain.getTailSeconds (settings, sampleRate);

    auto longer = settings;
    longer.releaseMs = 1000.0f;
    longer.roomSize = 1.0f;
    longer.mix = 1.0f;

    auto dry = longer;
    dry.mix = 0.0f;

    EXPECT_GT (atDefaults, 0.2);
    EXPECT_GT (chain.getTailSeconds (longer, sampleRate), chain.getTailSeconds (dry, sampleRate));
    EXPECT_GT (chain.getTailSeconds (dry, sampleRate), atDefaults);
    EXPECT_EQ (chain.getTailSeconds (settings, 10.0), 0.0) << "no tail at a rate the chain refuses";
}

TEST (RattleChain, AtHighRatesTheTailIsTheOneOfTheRateTheChainSoundsAs)
{
    RattleChain chain (chain::EmbeddedImpulseResponse::decode());
    RattleChain::Settings settings;
    settings.roomSize = 0.5f;

    // The response lasts as long in seconds at 88.2 kHz as at 44.1 kHz; the release and
    // the reverb were rate-aware already.
    for (auto [high, base] : { std::pair { 88200.0, 44100.0 }, { 96000.0, 48000.0 }, { 192000.0, 48000.0 }, { 768000.0, 48000.0 } })
        EXPECT_NEAR (chain.getTailSeconds (settings, high), chain.getTailSeconds (settings, base), 1.0e-3) << high << " Hz";
}
