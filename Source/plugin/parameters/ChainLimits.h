#pragma once

#include "CustomAudioParameters.h"
#include "parameters/ParameterEntries.h"
#include "engine/RattleChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
/**
    How the chain reads its parameters, and the values it refuses.

    A parameter keeps and shows whatever a host, a typed text or a saved state
    gave it, even outside its range; the chain uses that very value wherever it
    is safe to. Only values that would make a stage blow up, or the output
    overflow, are limited here, each by one of a few rules:
    - a time (ATTACK, RELEASE) at or below zero would give a smoothing coefficient
      above 1, so it reads as the row's minimum; long times only freeze the envelope;
    - a cut-off (LP_PRE, LP_POST, HP_POST) stays within its row's range; the chain
      keeps its designs below Nyquist;
    - ROOM_SIZE stays where the reverb's comb feedback is between 0 and just below 1,
      DAMPING where the combs' damping low-pass stays stable;
    - a plain factor (MIX, WIDTH, PAN, WET) is capped far outside its range, only so
      that the output cannot overflow;
    - GAIN in decibels may fall to silence, and rise to +40 dB.
    A value that is not a number reads as the row's default, an infinite cut-off too.

    Everything that needs the chain's view of a setting (the processor, its
    tail length, the offline renderer) reads it through these functions.
*/
namespace ChainLimits
{
    /** The parameters the chain reads: the processor's, in host order, as
        ParameterTable::create made them from the rows. */
    using Parameters = juce::Array<juce::AudioProcessorParameter*>;

    /** What the chain recomputes its stages from, as the parameters hold it now. */
    RattleChain::Settings settings (const Parameters&) noexcept;

    /** The final balance, blend and gain, as the parameters hold them now. */
    RattleChain::Blend blend (const Parameters&) noexcept;
}
