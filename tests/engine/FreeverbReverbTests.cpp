/*
 * Proves chain::FreeverbReverb bit-exact in two steps: OriginalFreeverbReverb is first matched
 * against juce::Reverb, then serves as the reference for each instruction set this machine can
 * run. Both steps share one driver, which sends a reference and a candidate through the same
 * seeded sequence of rates, parameters, resets and block lengths. A last test checks which
 * instruction set a new reverb picks.
 */
#include "engine/reverb/FreeverbReverb.h"
#include "support/OriginalFreeverbReverb.h"
#include "support/SupportedInstructionSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
    using kernels::InstructionSet;

    // One set in four draws its room size from the wide range: a draw of 0.5 gives 0.5 * 3.55 -
    // 2.5 = -0.725. Damping goes past 1 in some sets as well.
    juce::Reverb::Parameters randomParameters (juce::Random& random)
    {
        juce::Reverb::Parameters p;

        // Also the room sizes past the knob's range that the chain lets through (-2.5 to 1.05).
        p.roomSize   = random.nextInt (4) == 0 ? random.nextFloat() * 3.55f - 2.5f : random.nextFloat() * 1.2f;
        p.damping    = random.nextFloat() * (random.nextInt (4) == 0 ? 2.0f : 1.0f);
        p.wetLevel   = random.nextFloat();
        p.dryLevel   = random.nextFloat();
        p.width      = random.nextFloat();
        p.freezeMode = random.nextInt (8) == 0 ? 1.0f : 0.0f;
        return p;
    }

    // The two Parameters types are distinct, so a field added to either must be copied here by
    // hand.
    chain::FreeverbReverb::Parameters toOurs (const juce::Reverb::Parameters& p)
    {
        chain::FreeverbReverb::Parameters ours;
        ours.roomSize = p.roomSize;
        ours.damping = p.damping;
        ours.wetLevel = p.wetLevel;
        ours.dryLevel = p.dryLevel;
        ours.width = p.width;
        ours.freezeMode = p.freezeMode;
        return ours;
    }

    void fillNoise (juce::Random& random, std::vector<float>& samples)
    {
        for (auto& s : samples)
            s = (random.nextFloat() * 2.0f - 1.0f) * (random.nextInt (16) == 0 ? 0.0f : 0.9f);
    }

    /** Block lengths that end inside vectors, on and around the 256-sample sub-blocks, and long ones. */
    int randomBlockLength (juce::Random& random)
    {
        // Case 0 gives 1 to 9 samples. Case 1 gives a multiple of 256 give or take 2, so 254 to
        // 258, 510 to 514 or 766 to 770. The other half of the draws spread over 1 to 4099.
        switch (random.nextInt (4))
        {
            case 0:  return random.nextInt ({ 1, 10 });
            case 1:  return 256 * random.nextInt ({ 1, 4 }) + random.nextInt ({ -2, 3 });
            default: return random.nextInt ({ 1, 4100 });
        }
    }

    /** Any two reverbs that take juce::Reverb::Parameters, or ours, through the same calls. */
    template <typename Reference, typename Candidate>
    void expectBitIdentical (Reference& reference, Candidate& candidate, int numChannels, juce::int64 seed,
                             const std::function<void (Candidate&, const juce::Reverb::Parameters&)>& setCandidate)
    {
        // Every choice below comes from this generator, so adding or reordering a draw changes the
        // whole sequence for each seed.
        juce::Random random (seed);
        // 1000 and 1500 Hz leave all-pass lines shorter than an AVX vector (the portable
        // path takes over) and barely longer than an SSE one.
        const double rates[] = { 44100.0, 48000.0, 96000.0, 22050.0, 8000.0, 192000.0, 1000.0, 1500.0 };
        std::vector<float> inL, inR, referenceL, referenceR, candidateL, candidateR;

        // Takes each rate once, in order. The reverbs are kept between sessions, so their lines
        // must also cope with shrinking, as from 192000 to 1000 Hz.
        for (int session = 0; session < (int) std::size (rates); ++session)
        {
            const auto rate = rates[session];
            reference.setSampleRate (rate);  reference.reset();
            candidate.setSampleRate (rate);  candidate.reset();

            for (int block = 0; block < 60; ++block)
            {
                // The comparisons below carry no message of their own; this trace tells which
                // block failed.
                SCOPED_TRACE ("seed " + juce::String (seed) + ", " + juce::String (rate) + " Hz, session "
                              + juce::String (session) + ", block " + juce::String (block));

                // Two blocks in three keep the old parameters, so a ramp begun in one block can
                // run on into the next.
                if (random.nextInt (3) == 0)
                {
                    const auto parameters = randomParameters (random);
                    reference.setParameters (parameters);
                    setCandidate (candidate, parameters);
                }

                // Restarts both from silence with the current parameters still set.
                if (random.nextInt (40) == 0)
                {
                    reference.reset();
                    candidate.reset();
                }

                const auto numSamples = randomBlockLength (random);

                for (auto* v : { &inL, &inR })
                    v->resize ((size_t) numSamples);

                fillNoise (random, inL);
                fillNoise (random, inR);
                // Both sides work in place, so each needs its own copy of the same input.
                referenceL = candidateL = inL;
                referenceR = candidateR = inR;

                if (numChannels == 1)
                {
                    reference.processMono (referenceL.data(), numSamples);
                    candidate.processMono (candidateL.data(), numSamples);
                }
                else
                {
                    reference.processStereo (referenceL.data(), referenceR.data(), numSamples);
                    candidate.processStereo (candidateL.data(), candidateR.data(), numSamples);
                }

                // Bytes are compared, not values, so even the sign of a zero has to match.
                const auto bytes = sizeof (float) * (size_t) numSamples;
                ASSERT_EQ (std::memcmp (referenceL.data(), candidateL.data(), bytes), 0);
                ASSERT_EQ (std::memcmp (referenceR.data(), candidateR.data(), bytes), 0);
            }
        }
    }
}

//==============================================================================
TEST (FreeverbReverb, OriginalIsBitIdenticalToJuceReverb)
{
    // The test below relies on this one: a match with the original means a match with JUCE only
    // while this holds.
    for (int numChannels : { 1, 2 })
    {
        for (juce::int64 seed : { 1, 2 })
        {
            juce::Reverb juceReverb;
            OriginalFreeverbReverb original;
            // The template arguments are spelled out because a lambda does not let the compiler
            // deduce the std::function parameter's types.
            expectBitIdentical<juce::Reverb, OriginalFreeverbReverb> (juceReverb, original, numChannels, seed,
                [] (OriginalFreeverbReverb& r, const juce::Reverb::Parameters& p) { r.setParameters (p); });
        }
    }
}

// Every instruction set this build has and this machine runs (the portable kernels,
// SSE2, AVX and AVX-512 on x86-64; the portable and NEON ones on aarch64), through blocks
// that end inside a vector, on and around the sub-blocks, across line wraps, with ramps
// that run over several sub-blocks, frozen and with rooms outside the knob's range.
TEST (FreeverbReverb, EveryInstructionSetIsBitIdenticalToTheOriginal)
{
    const auto sets = supportedInstructionSets();
    // An empty list would let the loop below pass without comparing anything, so the baseline has
    // to be in it.
    ASSERT_NE (std::find (sets.begin(), sets.end(), kernels::baselineInstructionSet), sets.end())
        << "every processor of this build's architecture runs " << kernels::getName (kernels::baselineInstructionSet);

    for (auto set : sets)
    {
        for (int numChannels : { 1, 2 })
        {
            for (juce::int64 seed : { 3, 4, 5 })
            {
                // Adds the kernel and channel count to the seed, rate and block that the driver
                // reports.
                SCOPED_TRACE (juce::String (kernels::getName (set)) + ", channels " + juce::String (numChannels));
                // A new pair for each run, so no state passes from one instruction set to the
                // next.
                OriginalFreeverbReverb original;
                chain::FreeverbReverb ours;
                // Chosen before the driver sets the first sample rate, and kept for the whole run.
                ours.setInstructionSet (set);
                expectBitIdentical<OriginalFreeverbReverb, chain::FreeverbReverb> (original, ours, numChannels, seed,
                    [] (chain::FreeverbReverb& r, const juce::Reverb::Parameters& p) { r.setParameters (toOurs (p)); });
            }
        }
    }
}

// The bit-exact test picks its sets explicitly, so only this one covers what a reverb uses when
// nobody chooses. The second check makes sure that this processor can run it.
TEST (FreeverbReverb, TheFastestInstructionSetIsTheDefault)
{
    chain::FreeverbReverb reverb;
    EXPECT_EQ (reverb.getInstructionSet(), kernels::getBestInstructionSet());
    EXPECT_TRUE (kernels::isSupported (reverb.getInstructionSet()));
}
