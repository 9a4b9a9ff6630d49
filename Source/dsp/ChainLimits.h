#pragma once

#include "parameters/CustomAudioParameters.h"

//==============================================================================
/**
    How the chain reads its parameters, and the inputs it refuses.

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
    //==============================================================================
    /** The lowest rate the chain is designed for. Below about 196 Hz the reverb's
        shortest delay line rounds down to nothing; this leaves a wide margin. */
    constexpr double minSampleRate = 1000.0;

    /** Well above any rate a host runs at; the reverb sizes its delay lines from the
        rate, so an absurd one would make prepareToPlay allocate without bound. */
    constexpr double maxSampleRate = 1.0e6;

    /** False for rates no chain stage can be designed for, which some hosts pass
        while setting up: too low, too high, NaN or infinite. */
    inline bool isUsableSampleRate (double sampleRate) noexcept
    {
        return sampleRate >= minSampleRate && sampleRate <= maxSampleRate;
    }

    //==============================================================================
    /** Input samples are kept within this magnitude: 120 dB above full scale, far
        beyond any real signal, yet far enough below a float's limit that neither the
        convolution nor the largest output gain can overflow. */
    constexpr float maxInputMagnitude = 1.0e6f;

    /** Makes a block of input safe for the chain: a non-finite sample (another
        plug-in's fault, a broken file) becomes silence, and an absurdly loud one is
        limited. Returns how many samples were not finite. */
    int sanitiseInput (float* samples, int numSamples) noexcept;

    //==============================================================================
    /** ATTACK and RELEASE in milliseconds. A time at or below zero would give a
        smoothing coefficient above 1; long times only freeze the envelope. */
    float timeMs (const CustomAudioParameterFloat&) noexcept;

    /** ROOM_SIZE, kept where the reverb's comb feedback (0.7 + 0.28 x room size)
        stays between 0 and just below 1. */
    float roomSize (const CustomAudioParameterFloat&) noexcept;

    /** DAMPING, kept where the combs' damping low-pass stays stable. */
    float damping (const CustomAudioParameterFloat&) noexcept;

    /** MIX, WIDTH, PAN and WET: plain factors, capped far outside their range only
        so that the output cannot overflow. */
    float factor (const CustomAudioParameterFloat&) noexcept;

    /** GAIN in decibels: it may fall to silence, and rise to +40 dB. */
    float gainDecibels (const CustomAudioParameterFloat&) noexcept;

    /** A filter cut-off in hertz: the parameter keeps itself within its range, and
        the design needs it below Nyquist. */
    double cutoff (const CustomAudioParameterDoubleLog&, double sampleRate) noexcept;

    //==============================================================================
    /** The reverb's comb feedback for a room size, as the reverb computes it. */
    double reverbFeedback (float roomSize) noexcept;

    /** How long the output goes on after the input stops, in seconds: the impulse
        response's length, the envelope's release down by 100 dB and, when the reverb
        is mixed in, its decay by 100 dB. */
    double tailSeconds (int impulseResponseLength, double sampleRate, float releaseMs, float roomSize, float mix) noexcept;
}
