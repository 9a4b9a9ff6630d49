#include "ChainLimits.h"
#include "FreeverbReverb.h"
#include "EnvelopeNoise.h"

#include <cmath>
#include <limits>

namespace
{
    // The reverb turns room size into comb feedback and damping into a damping factor.
    constexpr double reverbRoomScale  = chain::FreeverbReverb::roomScale;
    constexpr double reverbRoomOffset = chain::FreeverbReverb::roomOffset;
    constexpr double reverbDampScale  = chain::FreeverbReverb::dampScale;

    // Just below the feedback at which the combs would ring for ever; the reverb then
    // takes about a minute to fall by 100 dB, and still always falls.
    constexpr double maxReverbFeedback = 0.995;

    // A damping factor of 1 or more would make the combs' low-pass unstable.
    constexpr double maxReverbDampFactor = 0.8;

    // Plain factors far outside 0..1 only scale the output; this keeps it finite.
    constexpr float maxFactorMagnitude = 100.0f;

    constexpr float maxGainDecibels = 40.0f;

    // Above this fraction of the sample rate a low- or high-pass design stops being
    // meaningful (and the three frequency parameters reach 20 kHz, past Nyquist at 32 kHz).
    constexpr double maxCutoffOverSampleRate = 0.49;

    constexpr double tailFloorDecibels = 100.0;

    // Hosts turn the tail into a sample count held in 32 bits; this keeps it there
    // at any usable rate, and is longer than any setting in reach of a knob needs.
    constexpr double maxTailSeconds = 600.0;

    constexpr double reverbLongestLoopSeconds = chain::FreeverbReverb::longestCombSeconds;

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
int ChainLimits::sanitiseInput (float* samples, int numSamples) noexcept
{
    int numNonFinite = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto sample = samples[i];

        if (! std::isfinite (sample))
        {
            samples[i] = 0.0f;
            ++numNonFinite;
        }
        else if (std::abs (sample) > maxInputMagnitude)
        {
            samples[i] = std::copysign (maxInputMagnitude, sample);
        }
    }

    return numNonFinite;
}

//==============================================================================
float ChainLimits::timeMs (const CustomAudioParameterFloat& parameter) noexcept
{
    const auto time = readWithin (parameter, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
    return time > 0.0f ? time : parameter.range.start;
}

float ChainLimits::roomSize (const CustomAudioParameterFloat& parameter) noexcept
{
    constexpr auto lowest  = (float) ((0.0 - reverbRoomOffset) / reverbRoomScale);
    constexpr auto highest = (float) ((maxReverbFeedback - reverbRoomOffset) / reverbRoomScale);
    return readWithin (parameter, lowest, highest);
}

float ChainLimits::damping (const CustomAudioParameterFloat& parameter) noexcept
{
    return readWithin (parameter, 0.0f, (float) (maxReverbDampFactor / reverbDampScale));
}

float ChainLimits::factor (const CustomAudioParameterFloat& parameter) noexcept
{
    return readWithin (parameter, -maxFactorMagnitude, maxFactorMagnitude);
}

float ChainLimits::gainDecibels (const CustomAudioParameterFloat& parameter) noexcept
{
    return readWithin (parameter, -std::numeric_limits<float>::infinity(), maxGainDecibels);
}

double ChainLimits::cutoff (const CustomAudioParameterDoubleLog& parameter, double sampleRate) noexcept
{
    // The class keeps its value inside the range; this also holds for a value
    // stored into the atomic directly.
    auto plain = parameter.value.get();

    if (! std::isfinite (plain))
        plain = parameter.defaultValue;

    return juce::jmin (parameter.limitToRange (plain), sampleRate * maxCutoffOverSampleRate);
}

//==============================================================================
double ChainLimits::reverbFeedback (float roomSize) noexcept
{
    return (double) roomSize * reverbRoomScale + reverbRoomOffset;
}

double ChainLimits::tailSeconds (int impulseResponseLength, double sampleRate,
                                 float releaseMs, float roomSize, float mix) noexcept
{
    if (! isUsableSampleRate (sampleRate))
        return 0.0;

    const auto decadesToFloor = tailFloorDecibels / 20.0;

    // The envelope falls by its release coefficient every sample; one that rounds to 1
    // (an absurdly long release) never falls, and the cap below takes over.
    const auto releaseFallPerSample = -std::log ((double) EnvelopeNoise::coefficientFor (releaseMs, sampleRate));
    const auto releaseSeconds = releaseFallPerSample > 0.0 ? decadesToFloor * std::log (10.0) / releaseFallPerSample / sampleRate
                                                           : maxTailSeconds;

    auto reverbSeconds = 0.0;

    if (mix != 0.0f)
    {
        const auto feedback = reverbFeedback (roomSize);

        if (feedback > 0.0)
            reverbSeconds = tailFloorDecibels / (-20.0 * std::log10 (feedback)) * reverbLongestLoopSeconds;
    }

    const auto seconds = (double) impulseResponseLength / sampleRate + releaseSeconds + reverbSeconds;
    return juce::jlimit (0.0, maxTailSeconds, seconds);
}
