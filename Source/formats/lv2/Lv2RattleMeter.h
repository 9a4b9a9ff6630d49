#pragma once

#include "Lv2Ports.h"

#include <algorithm>
#include <cmath>

//==============================================================================
/**
    The level of the rattle the plug-in adds, for the LV2 meter port: the peak of
    the output less the dry input the blend leaves in it, in dB, falling back
    slowly after a hit so that a host's meter, polled now and then, shows it.

    Runs on the audio thread: no allocation, no lock; samples that are not finite
    (a broken input, which the chain treats as silence) are left out.
*/
class Lv2RattleMeter
{
public:
    void prepare (double sampleRate) noexcept
    {
        fallPerSample = fallDecibelsPerSecond / (float) std::max (1.0, sampleRate);
        decibels = Lv2Ports::rattleLevelFloorDecibels;
    }

    /** One channel of a piece of a block: the input before the chain, its output,
        and the dry factor of the blend that produced it. */
    void add (const float* input, const float* output, int numSamples, float dryFactor) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto dry = input != nullptr ? input[i] : 0.0f;
            const auto added = std::abs (output[i] - dryFactor * dry);

            if (std::isfinite (added))
                peak = std::max (peak, added);
        }
    }

    /** Takes the peak of the channels added since the last call as the piece's. */
    void endPiece (int numSamples) noexcept
    {
        const auto fallen = decibels - fallPerSample * (float) numSamples;
        const auto measured = peak > 0.0f ? 20.0f * std::log10 (peak) : Lv2Ports::rattleLevelFloorDecibels;
        decibels = std::clamp (std::max (measured, fallen), Lv2Ports::rattleLevelFloorDecibels,
                               Lv2Ports::rattleLevelCeilingDecibels);
        peak = 0.0f;
    }

    float getDecibels() const noexcept   { return decibels; }

private:
    static constexpr float fallDecibelsPerSecond = 20.0f;

    float fallPerSample = 0.0f, peak = 0.0f;
    float decibels = Lv2Ports::rattleLevelFloorDecibels;
};
