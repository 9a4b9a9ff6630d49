#pragma once

#include <juce_core/juce_core.h>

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
        const auto rectified = std::abs (input);
        const auto previous = envelope;
        const auto coefficient = rectified > previous ? attackCoefficient : releaseCoefficient;

        const auto next = (1.0f - coefficient) * rectified + coefficient * previous;
        envelope = next;
        level = juce::jlimit (0.0f, 1.0f, next);

        const auto u = random.nextFloat();
        return (2.0f * u + 1.0f) * level;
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
