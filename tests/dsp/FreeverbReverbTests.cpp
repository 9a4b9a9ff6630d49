/*
 * Feeds juce::Reverb and chain::FreeverbReverb the same random noise, parameters and resets, and
 * demands the same bits from both after every block. One seeded generator makes every choice, so a
 * failing seed replays exactly. Both reverbs live through a whole run, so filter state carries
 * from block to block and a difference can surface later than its cause. The last test treats the
 * two JUCE biquads in the same way.
 */
#include "dsp/FreeverbReverb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    // About one set in eight is frozen; room sizes run from 0 up to 1.2.
    juce::Reverb::Parameters randomParameters (juce::Random& random)
    {
        juce::Reverb::Parameters p;
        p.roomSize   = random.nextFloat() * 1.2f;        // also past the knob's range
        p.damping    = random.nextFloat();
        p.wetLevel   = random.nextFloat();
        p.dryLevel   = random.nextFloat();
        p.width      = random.nextFloat();
        p.freezeMode = random.nextInt (8) == 0 ? 1.0f : 0.0f;
        return p;
    }

    // Overwrites the samples already there, so the caller sets the length first. About one in
    // sixteen becomes zero, the rest stay within 0.9 of zero.
    void fillNoise (juce::Random& random, std::vector<float>& samples)
    {
        for (auto& s : samples)
            s = (random.nextFloat() * 2.0f - 1.0f) * (random.nextInt (16) == 0 ? 0.0f : 0.9f);
    }

    /** Runs juce::Reverb and ours side by side through random blocks, parameter changes and
        sample-rate changes, and checks that every output sample has the same bits. */
    void expectBitIdenticalReverb (int numChannels, juce::int64 seed)
    {
        juce::Random random (seed);
        juce::Reverb original;
        chain::FreeverbReverb ours;

        const double rates[] = { 44100.0, 48000.0, 96000.0, 22050.0, 8000.0, 192000.0 };
        std::vector<float> inL, inR, originalL, originalR, oursL, oursR;
        int blocksCompared = 0;

        for (int session = 0; session < 6; ++session)
        {
            // Rates are drawn with repeats, so a run may use one twice and miss another.
            const auto rate = rates[random.nextInt (6)];
            original.setSampleRate (rate);  original.reset();
            ours.setSampleRate (rate);      ours.reset();

            for (int block = 0; block < 60; ++block)
            {
                if (random.nextInt (3) == 0)
                {
                    const auto parameters = randomParameters (random);
                    original.setParameters (parameters);
                    ours.setParameters (parameters);
                }

                // A reset in mid-session must clear the tail in both at the same sample, or all
                // later blocks would differ.
                if (random.nextInt (40) == 0)
                {
                    original.reset();
                    ours.reset();
                }

                // The range's end is exclusive, so blocks hold 1 to 4099 samples.
                const auto numSamples = random.nextInt ({ 1, 4100 });

                for (auto* v : { &inL, &inR })
                    v->resize ((size_t) numSamples);

                fillNoise (random, inL);
                fillNoise (random, inR);
                originalL = oursL = inL;
                originalR = oursR = inR;

                // Processing is in place, hence the copies. Mono leaves both right-hand copies as
                // they were.
                if (numChannels == 1)
                {
                    original.processMono (originalL.data(), numSamples);
                    ours.processMono (oursL.data(), numSamples);
                }
                else
                {
                    original.processStereo (originalL.data(), originalR.data(), numSamples);
                    ours.processStereo (oursL.data(), oursR.data(), numSamples);
                }

                // Comparing bytes is stricter than comparing floats: 0.0f and -0.0f count as
                // different here.
                const auto bytes = sizeof (float) * (size_t) numSamples;
                ASSERT_EQ (std::memcmp (originalL.data(), oursL.data(), bytes), 0) << "session " << session << ", block " << block;
                ASSERT_EQ (std::memcmp (originalR.data(), oursR.data(), bytes), 0) << "session " << session << ", block " << block;
                // Two reverbs that both did nothing would agree, so the output must also differ
                // from the input.
                ASSERT_NE (std::memcmp (inL.data(), oursL.data(), bytes), 0) << "the reverb left its input untouched";
                ++blocksCompared;
            }
        }

        // 6 sessions of 60 blocks. A failed ASSERT returns before this point.
        EXPECT_EQ (blocksCompared, 360);
    }
}

// A failed ASSERT leaves only the helper, so the remaining seeds still run, each with new reverbs.
TEST (FreeverbReverb, StereoIsBitIdenticalToJuceReverb)
{
    for (juce::int64 seed : { 1, 2, 3 })
        expectBitIdenticalReverb (2, seed);
}

TEST (FreeverbReverb, MonoIsBitIdenticalToJuceReverb)
{
    for (juce::int64 seed : { 4, 5, 6 })
        expectBitIdenticalReverb (1, seed);
}

// The processor's biquads run without the lock of juce::IIRFilter; their output must not change.
TEST (SingleThreadedIIRFilter, IsBitIdenticalToJuceIIRFilter)
{
    juce::Random random (7);
    juce::IIRFilter original;
    juce::SingleThreadedIIRFilter ours;
    std::vector<float> input, originalOut, oursOut;

    for (int block = 0; block < 400; ++block)
    {
        // New coefficients arrive without a reset, so they meet the state left by the old ones.
        if (random.nextInt (4) == 0)
        {
            const auto rate = random.nextBool() ? 48000.0 : 44100.0;
            // At most 20020 Hz, which stays below 22050 Hz, half the lower rate.
            const auto frequency = 20.0 + random.nextDouble() * 20000.0;
            const auto coefficients = random.nextBool() ? juce::IIRCoefficients::makeLowPass (rate, frequency)
                                                        : juce::IIRCoefficients::makeHighPass (rate, frequency);
            original.setCoefficients (coefficients);
            ours.setCoefficients (coefficients);
        }

        if (random.nextInt (50) == 0)
        {
            original.reset();
            ours.reset();
        }

        input.resize ((size_t) random.nextInt ({ 1, 2048 }));
        fillNoise (random, input);
        originalOut = oursOut = input;

        original.processSamples (originalOut.data(), (int) input.size());
        ours.processSamples (oursOut.data(), (int) input.size());

        ASSERT_EQ (std::memcmp (originalOut.data(), oursOut.data(), sizeof (float) * input.size()), 0) << "block " << block;
    }
}
