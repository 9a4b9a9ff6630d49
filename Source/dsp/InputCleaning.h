#pragma once

#include <cmath>
#include <cstdint>

//==============================================================================
/**
    Makes the host's input safe for the chain, and counts what it had to silence.

    A sample that is not finite (another plug-in's fault, a broken file) becomes
    silence: passed on, it would poison every recursive filter after it. An
    absurdly loud one is limited to maxMagnitude, 120 dB above full scale, far
    beyond any real signal yet far enough below a float's limit that neither the
    convolution nor the largest output gain can overflow.
*/
class InputCleaning
{
public:
    static constexpr float maxMagnitude = 1.0e6f;

    /** Cleans a block in place and adds the samples that were not finite to the count. */
    void clean (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto sample = samples[i];

            if (! std::isfinite (sample))
            {
                samples[i] = 0.0f;
                ++numNonFinite;
            }
            else if (std::abs (sample) > maxMagnitude)
            {
                samples[i] = std::copysign (maxMagnitude, sample);
            }
        }
    }

    /** How many samples were not finite since this object was made. */
    std::int64_t getNumNonFinite() const noexcept    { return numNonFinite; }

private:
    std::int64_t numNonFinite = 0;
};
