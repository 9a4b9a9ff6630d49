#include "ChainLimits.h"
#include "ParameterTable.h"

#include <cmath>
#include <limits>

namespace
{
    using Reverb = chain::FreeverbReverb;
    using ParameterTable::Index;

    // Just below the feedback at which the combs would ring for ever; the reverb then
    // takes about a minute to fall by 100 dB, and still always falls.
    constexpr double maxReverbFeedback = 0.995;

    // A damping factor of 1 or more would make the combs' low-pass unstable.
    constexpr double maxReverbDampFactor = 0.8;

    // Plain factors far outside 0..1 only scale the output; this keeps it finite.
    constexpr float maxFactorMagnitude = 100.0f;

    constexpr float maxGainDecibels = 40.0f;

    const ParameterTable::Entry& rowOf (Index index) noexcept
    {
        return ParameterTable::entries[(size_t) index];
    }

    double plainValueOf (const ChainLimits::Parameters& parameters, Index index) noexcept
    {
        return ParameterTable::plainValue (*parameters.getUnchecked (index), rowOf (index));
    }

    /** A linear parameter's plain value with NaN read as its default and the rest limited
        to lowest..highest (infinities to the ends). */
    float readWithin (const ChainLimits::Parameters& parameters, Index index, float lowest, float highest) noexcept
    {
        const auto plain = (float) plainValueOf (parameters, index);

        if (std::isnan (plain))
            return (float) rowOf (index).defaultValue;

        return juce::jlimit (lowest, highest, plain);
    }

    float readTime (const ChainLimits::Parameters& parameters, Index index) noexcept
    {
        const auto time = readWithin (parameters, index, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
        return time > 0.0f ? time : (float) rowOf (index).minValue;
    }

    float readRoomSize (const ChainLimits::Parameters& parameters, Index index) noexcept
    {
        constexpr auto lowest  = (float) Reverb::roomSizeFor (0.0);
        constexpr auto highest = (float) Reverb::roomSizeFor (maxReverbFeedback);
        return readWithin (parameters, index, lowest, highest);
    }

    float readDamping (const ChainLimits::Parameters& parameters, Index index) noexcept
    {
        return readWithin (parameters, index, 0.0f, (float) Reverb::dampingFor (maxReverbDampFactor));
    }

    float readFactor (const ChainLimits::Parameters& parameters, Index index) noexcept
    {
        return readWithin (parameters, index, -maxFactorMagnitude, maxFactorMagnitude);
    }

    float readGainDecibels (const ChainLimits::Parameters& parameters, Index index) noexcept
    {
        return readWithin (parameters, index, -std::numeric_limits<float>::infinity(), maxGainDecibels);
    }

    double readCutoff (const ChainLimits::Parameters& parameters, Index index) noexcept
    {
        // The parameter keeps its value inside the range; this also holds for a value
        // stored into the atomic directly.
        const auto& row = rowOf (index);
        auto plain = plainValueOf (parameters, index);

        if (! std::isfinite (plain))
            plain = row.defaultValue;

        return juce::jlimit (row.minValue, row.maxValue, plain);
    }
}

//==============================================================================
RattleChain::Settings ChainLimits::settings (const Parameters& p) noexcept
{
    RattleChain::Settings s;
    s.attackMs  = readTime (p, ParameterTable::attack);
    s.releaseMs = readTime (p, ParameterTable::release);
    s.lpPreHz   = readCutoff (p, ParameterTable::lpPre);
    s.lpPostHz  = readCutoff (p, ParameterTable::lpPost);
    s.hpPostHz  = readCutoff (p, ParameterTable::hpPost);
    s.roomSize  = readRoomSize (p, ParameterTable::roomSize);
    s.damping   = readDamping (p, ParameterTable::damping);
    s.mix       = readFactor (p, ParameterTable::mix);
    s.width     = readFactor (p, ParameterTable::width);
    return s;
}

RattleChain::Blend ChainLimits::blend (const Parameters& p) noexcept
{
    return { readFactor (p, ParameterTable::wet), readFactor (p, ParameterTable::pan), readGainDecibels (p, ParameterTable::gain) };
}
