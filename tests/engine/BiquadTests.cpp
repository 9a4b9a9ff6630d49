#include "engine/Biquad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

// The chain's biquads, run a sample at a time with other stages in the same pass, must
// give juce::IIRFilter's bits, also before they have coefficients (when they pass through).
TEST (Biquad, IsBitIdenticalToJuceIIRFilter)
{
    juce::Random random (7);
    juce::IIRFilter original;
    chain::Biquad ours;
    std::vector<float> input, originalOut, oursOut;

    for (int block = 0; block < 400; ++block)
    {
        if (block > 3 && random.nextInt (4) == 0)
        {
            const auto rate = random.nextBool() ? 48000.0 : 44100.0;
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
        for (auto& s : input)
            s = random.nextFloat() * 1.8f - 0.9f;

        // Quiet stretches let the state decay to where the end of a block snaps it to zero.
        if (random.nextInt (5) == 0)
            std::fill (input.begin() + (int) input.size() / 2, input.end(), 0.0f);

        originalOut = oursOut = input;

        original.processSamples (originalOut.data(), (int) input.size());
        ours.processSamples (oursOut.data(), (int) input.size());

        ASSERT_EQ (std::memcmp (originalOut.data(), oursOut.data(), sizeof (float) * input.size()), 0) << "block " << block;
    }
}
