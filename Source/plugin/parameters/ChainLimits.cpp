#include "ChainLimits.h"

#include <cmath>
#include <limits>

namespace
{
    using Reverb = chain::FreeverbReverb;

    // Just below the feedback at which the combs would ring for ever; the reverb then
    // takes about a minute to fall by 100 dB, and still always falls.
    constexpr double maxReverbFeedback = 0.995;

    // A damping factor of 1 or more would make the combs' low-pass unstable.
    constexpr double maxReverbDampFactor = 0.8;

    // Plain factors far outside 0..1 only scale the output; this keeps it finite.
    constexpr float maxFactorMagnitude = 100.0f;

    constexpr float maxGainDecibels = 40.0f;

    /** The plain value with NaN read as the default and the rest limited to lowest..highest
        (infinities to the ends). */
    float readWithin (const CustomAudioParameterFloat& parameter, float lowest, float highest) noexcept
    {
        const auto plain = parameter.value.get();

        if (std::isnan (plain))
            return parameter.defaultValue;

        return juce::jlimit (lowest, highest, plain);
    }
}

//==============================================================================
RattleChain::Settings ChainLimits::settings (const Parameters& p) noexcept
{
    RattleChain::Settings s;
    s.attackMs  = timeMs (p.attack);
    s.releaseMs = timeMs (p.release);
    s.lpPreHz   = cutoff (p.lpPre);
    s.lpPostHz  = cutoff (p.lpPost);
    s.hpPostHz  = cutoff (p.hpPost);
    s.roomSize  = roomSize (p.roomSize);
    s.damping   = damping (p.damping);
    s.mix       = factor (p.mix);
    s.width     = factor (p.width);
    return s;
}

RattleChain::Blend ChainLimits::blend (const Parameters& p) noexcept
{
    return { factor (p.wet), factor (p.pan), gainDecibels (p.gain) };
}

//==============================================================================
float ChainLimits::timeMs (const CustomAudioParameterFloat& parameter) noexcept
{
    const auto time = readWithin (parameter, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
    return time > 0.0f ? time : parameter.range.start;
}

float ChainLimits::roomSize (const CustomAudioParameterFloat& parameter) noexcept
{
    constexpr auto lowest  = (float) Reverb::roomSizeFor (0.0);
    constexpr auto highest = (float) Reverb::roomSizeFor (maxReverbFeedback);
    return readWithin (parameter, lowest, highest);
}

float ChainLimits::damping (const CustomAudioParameterFloat& parameter) noexcept
{
    return readWithin (parameter, 0.0f, (float) Reverb::dampingFor (maxReverbDampFactor));
}

float ChainLimits::factor (const CustomAudioParameterFloat& parameter) noexcept
{
    return readWithin (parameter, -maxFactorMagnitude, maxFactorMagnitude);
}

float ChainLimits::gainDecibels (const CustomAudioParameterFloat& parameter) noexcept
{
    return readWithin (parameter, -std::numeric_limits<float>::infinity(), maxGainDecibels);
}

double ChainLimits::cutoff (const CustomAudioParameterDoubleLog& parameter) noexcept
{
    // The class keeps its value inside the range; this also holds for a value
    // stored into the atomic directly.
    auto plain = parameter.value.get();

    if (! std::isfinite (plain))
        plain = parameter.defaultValue;

    return parameter.limitToRange (plain);
}
