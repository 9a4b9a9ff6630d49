/*
 * Checks the envelope follower and its noise at three levels: the coefficients against known
 * values, the limits on level and output, and the random step against juce::Random bit by bit.
 */
#include "engine/EnvelopeNoise.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (EnvelopeNoise, CoefficientsFollowTheOnePoleFormula)
{
    struct Case { float timeMs; double rate; float expected; };
    for (auto c : { Case { 8.0f, 44100.0, 0.982348f }, Case { 80.0f, 44100.0, 0.998221f },
                    Case { 8.0f, 48000.0, 0.983771f }, Case { 80.0f, 48000.0, 0.998365f },
                    Case { 8.0f, 0.0, 0.0f } })
        EXPECT_NEAR (chain::EnvelopeNoise::coefficientFor (c.timeMs, c.rate), c.expected, 1.0e-6f) << c.timeMs << " ms at " << c.rate;
}

TEST (EnvelopeNoise, LevelIsLimitedWhileTheEnvelopeIsNot)
{
    chain::EnvelopeNoise noise;
    noise.attackCoefficient = 0.5f;
    noise.releaseCoefficient = 0.9f;

    for (int i = 0; i < 20; ++i)
    {
        // The bounds use the level that this very call leaves behind.
        const auto sample = noise.processSample (-10.0f);
        EXPECT_GE (sample, noise.level);
        EXPECT_LE (sample, 3.0f * noise.level);
    }

    EXPECT_GT (noise.envelope, 1.0f);
    EXPECT_EQ (noise.level, 1.0f);

    // With the attack coefficient the result would be 0.5 * before, so the two cannot be confused.
    const auto before = noise.envelope;
    noise.processSample (0.0f);
    EXPECT_FLOAT_EQ (noise.envelope, 0.9f * before) << "silence releases with the release coefficient";
}

TEST (EnvelopeNoise, TheInlineNoiseStepIsJuceRandomsNextFloat)
{
    for (juce::int64 start : { (juce::int64) 0, (juce::int64) 1, (juce::int64) 1234, (juce::int64) 0xffffffffffff, (juce::int64) -5 })
    {
        juce::Random reference (start);
        auto seed = start;

        for (int i = 0; i < 100000; ++i)
        {
            const auto expected = reference.nextFloat();
            const auto ours = chain::EnvelopeNoise::nextFloat (seed);
            ASSERT_EQ (std::memcmp (&expected, &ours, sizeof (float)), 0) << "seed " << start << ", step " << i;
            // The seed is advanced in place and must match too, since equal floats could hide
            // differing state.
            ASSERT_EQ (seed, reference.getSeed());
        }
    }
}
