#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

namespace chain
{

//==============================================================================
/**
    juce::IIRFilter's biquad, operation for operation, taken apart so that the
    chain can run several of them in one pass over a block: their recursions
    then overlap instead of running one after the other.

    A block is processed by calling processSample for each sample and then
    endBlock, which snaps a vanishing state to zero as IIRFilter does at the end
    of every processSamples call. Until it has coefficients the filter passes
    its input through.
*/
class Biquad
{
public:
    /** Takes new coefficients and keeps the state. */
    void setCoefficients (const juce::IIRCoefficients& newCoefficients) noexcept
    {
        for (int i = 0; i < 5; ++i)
            c[i] = newCoefficients.coefficients[i];

        active = true;
    }

    void reset() noexcept       { v1 = v2 = 0.0f; }

    bool hasCoefficients() const noexcept   { return active; }

    /** True when this filter would turn any input into the same bits as the other. */
    bool isInTheSameStateAs (const Biquad& other) const noexcept
    {
        return active == other.active
            && std::memcmp (c, other.c, sizeof (c)) == 0
            && std::memcmp (&v1, &other.v1, sizeof (v1)) == 0
            && std::memcmp (&v2, &other.v2, sizeof (v2)) == 0;
    }

    float processSample (float in) noexcept
    {
        return active ? processSampleWithCoefficients (in) : in;
    }

    /** processSample for a filter known to have coefficients. */
    float processSampleWithCoefficients (float in) noexcept
    {
        const auto out = c[0] * in + v1;
        v1 = c[1] * in - c[3] * out + v2;
        v2 = c[2] * in - c[4] * out;
        return out;
    }

    void endBlock() noexcept
    {
        // As juce::IIRFilter does: its snap is a no-op off Intel (where the macro names an
        // unqualified juce function, so it is left out here rather than expanded).
       #if JUCE_INTEL
        if (active)
        {
            JUCE_SNAP_TO_ZERO (v1);
            JUCE_SNAP_TO_ZERO (v2);
        }
       #endif
    }

    void processSamples (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = processSample (samples[i]);

        endBlock();
    }

private:
    float c[5] = {};
    float v1 = 0.0f, v2 = 0.0f;
    bool active = false;
};

} // namespace chain
