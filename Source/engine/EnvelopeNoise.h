#pragma once

#include <juce_core/juce_core.h>

#include <limits>

namespace chain
{

//==============================================================================
/**
    An envelope follower driving a noise source: each input sample moves the
    envelope, and the returned noise sample is scaled by it.

    The noise is deliberately not centred on zero (it lies between level and
    3 x level); the high-pass that follows in the chain removes the offset.
*/
class EnvelopeNoise
{
public:
    float processSample (float input) noexcept
    {
        auto seed = random.getSeed();
        const auto result = processSample (input, seed);
        random.setSeed (seed);
        return result;
    }

    /** processSample with the noise generator's seed held by the caller (random's own
        is then out of date until the caller hands it back with random.setSeed). A loop
        over a block keeps the seed in a register this way: juce::Random's own step is
        a call, around which every value in a register would be saved and reloaded. */
    float processSample (float input, juce::int64& seed) noexcept
    {
        const auto rectified = std::abs (input);
        const auto previous = envelope;
        const auto coefficient = rectified > previous ? attackCoefficient : releaseCoefficient;

        const auto next = (1.0f - coefficient) * rectified + coefficient * previous;
        envelope = next;
        level = juce::jlimit (0.0f, 1.0f, next);

        const auto u = nextFloat (seed);
        return (2.0f * u + 1.0f) * level;
    }

    /** juce::Random::nextFloat, step for step, on a seed. */
    static float nextFloat (juce::int64& seed) noexcept
    {
        seed = (juce::int64) ((((juce::uint64) seed) * 0x5deece66dULL + 11) & 0xffffffffffffULL);
        const auto bits = (juce::uint32) (seed >> 16);
        const auto result = (float) bits / ((float) std::numeric_limits<juce::uint32>::max() + 1.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    /** The one-pole coefficient for a smoothing time in milliseconds at a sample rate. */
    static float coefficientFor (float timeMs, double sampleRate) noexcept
    {
        if (! (sampleRate > 0.0))
            return 0.0f;

        const auto k = (1.0f / (float) sampleRate) * -6.2831855f * 1000.0f;
        return std::exp (k / timeMs);
    }

    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float level = 0.0f;
    juce::Random random;
    float envelope = 0.0f;
};

} // namespace chain
