#pragma once

//==============================================================================
/**
    The rule by which the chain keeps the snare response's sound at high sample
    rates.

    The response is a recording of a fixed number of samples. Below 88.2 kHz the
    chain runs it sample for sample, at whatever rate the host runs, as it always
    has. From 88.2 kHz on that would move its spectrum an octave or more up, away
    from where drums carry their energy, and the rattle would all but vanish; there
    the chain runs the response interpolated by a power of two instead, so that it
    lasts as long and sounds as it does at the rate divided by that power of two.
*/
namespace chain::ResponseRate
{
    /** The lowest rate at which the response is interpolated. */
    constexpr double lowestInterpolatedRate = 88200.0;

    /** The largest factor: it brings any rate the chain runs at (up to 1 MHz) below
        lowestInterpolatedRate. */
    constexpr int maxInterpolationFactor = 16;

    /** How many times the response's samples are multiplied at a sample rate: 1 below
        88.2 kHz; otherwise the power of two L for which sampleRate / L falls below it
        (2 at 88.2 and 96 kHz, 4 at 176.4 and 192 kHz, 8 at 352.8 and 384 kHz). */
    constexpr int interpolationFactorFor (double sampleRate) noexcept
    {
        auto factor = 1;

        while (sampleRate / factor >= lowestInterpolatedRate && factor < maxInterpolationFactor)
            factor *= 2;

        return factor;
    }
}
