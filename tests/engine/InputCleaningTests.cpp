/*
 * Runs one buffer of special values through clean twice and compares each sample byte for byte
 * with the silenced, limited or untouched value expected of it.
 */
#include "engine/InputCleaning.h"
#include "support/NonFinite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

TEST (InputCleaning, SilencesWhatIsNotFiniteLimitsWhatIsTooLoudAndKeepsTheRestBitForBit)
{
    constexpr auto limit = chain::InputCleaning::maxMagnitude;
    // Three times the smallest subnormal, so a loop that flushes subnormals to zero fails the
    // comparison.
    const auto denormal = std::numeric_limits<float>::denorm_min() * 3.0f;
    const auto justAbove = std::nextafter (limit, 2.0f * limit);

    struct Case { float in, out; };
    const std::vector<Case> cases
    {
        { notANumber, 0.0f }, { infinity, 0.0f }, { -infinity, 0.0f }, { -notANumber, 0.0f },
        { limit, limit }, { -limit, -limit }, { justAbove, limit }, { -justAbove, -limit },
        { -3.0e7f, -limit }, { std::numeric_limits<float>::max(), limit }, { std::numeric_limits<float>::lowest(), -limit },
        { 0.5f, 0.5f }, { -0.0f, -0.0f }, { denormal, denormal }, { -denormal, -denormal }, { 999999.9f, 999999.9f }
    };

    // In blocks of several lengths, so that vectorised loops and their remainders both see every case.
    for (size_t offset = 0; offset < 9; ++offset)
    {
        // The leading samples shift the 16 cases, so block lengths run from 16 to 24.
        std::vector<float> samples (offset, 0.25f);

        for (const auto& c : cases)
            samples.push_back (c.in);

        chain::InputCleaning cleaning;
        cleaning.clean (samples.data(), (int) samples.size());
        EXPECT_EQ (cleaning.getNumNonFinite(), 4);

        // Bytes are compared because 0.0f == -0.0f would hide a lost sign.
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ (std::memcmp (&samples[offset + i], &cases[i].out, sizeof (float)), 0) << "case " << i << ": " << cases[i].in;

        cleaning.clean (samples.data(), (int) samples.size());
        // The count adds up over calls: it stays at 4 because the second pass adds none.
        EXPECT_EQ (cleaning.getNumNonFinite(), 4) << "a cleaned block has nothing left to count";
    }
}
