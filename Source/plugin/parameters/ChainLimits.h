#pragma once

#include "CustomAudioParameters.h"
#include "engine/RattleChain.h"

//==============================================================================
/**
    How the chain reads its parameters, and the values it refuses.

    A parameter keeps and shows whatever a host, a typed text or a saved state
    gave it, even outside its range; the chain uses that very value wherever it
    is safe to. Only values that would make a stage blow up, or the output
    overflow, are limited here: non-finite values, times at or below zero, a
    reverb whose feedback would reach 1, gains far beyond any use.

    Everything that needs the chain's view of a setting (the processor, its
    tail length, the offline renderer) reads it through these functions.
*/
namespace ChainLimits
{
    /** The parameters the chain reads. */
    struct Parameters
    {
        const CustomAudioParameterFloat& attack;
        const CustomAudioParameterFloat& release;
        const CustomAudioParameterDoubleLog& lpPre;
        const CustomAudioParameterDoubleLog& lpPost;
        const CustomAudioParameterDoubleLog& hpPost;
        const CustomAudioParameterFloat& roomSize;
        const CustomAudioParameterFloat& damping;
        const CustomAudioParameterFloat& mix;
        const CustomAudioParameterFloat& width;
        const CustomAudioParameterFloat& pan;
        const CustomAudioParameterFloat& wet;
        const CustomAudioParameterFloat& gain;
    };

    /** What the chain recomputes its stages from, as the parameters hold it now. */
    RattleChain::Settings settings (const Parameters&) noexcept;

    /** The final balance, blend and gain, as the parameters hold them now. */
    RattleChain::Blend blend (const Parameters&) noexcept;

    //==============================================================================
    /** ATTACK and RELEASE in milliseconds. A time at or below zero would give a
        smoothing coefficient above 1; long times only freeze the envelope. */
    float timeMs (const CustomAudioParameterFloat&) noexcept;

    /** ROOM_SIZE, kept where the reverb's comb feedback stays between 0 and just
        below 1. */
    float roomSize (const CustomAudioParameterFloat&) noexcept;

    /** DAMPING, kept where the combs' damping low-pass stays stable. */
    float damping (const CustomAudioParameterFloat&) noexcept;

    /** MIX, WIDTH, PAN and WET: plain factors, capped far outside their range only
        so that the output cannot overflow. */
    float factor (const CustomAudioParameterFloat&) noexcept;

    /** GAIN in decibels: it may fall to silence, and rise to +40 dB. */
    float gainDecibels (const CustomAudioParameterFloat&) noexcept;

    /** A filter cut-off in hertz, within the parameter's range; the chain keeps its
        designs below Nyquist. */
    double cutoff (const CustomAudioParameterDoubleLog&) noexcept;
}
