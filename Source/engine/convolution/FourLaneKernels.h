/*
 * Convolution kernels for registers of four floats, with the operations supplied by the template
 * argument Ops. A group of eight outputs is held in two registers, so a group is finished before
 * the next begins and its running sums need not go through memory. fourLaneKernels gathers the
 * instantiations for one instruction set; filterGroupsFourLanes is its entry for the FIR and calls
 * filterGroupFourLanes for each group.
 */
#pragma once

#include "ConvolutionKernels.h"
#include "../VectorOps.h"

// The convolution kernels of every instruction set with four-lane registers (SSE2, NEON),
// written once over its table of operations (VectorOps.h). Internal linkage, as there.
namespace convolution
{
namespace
{
    /** An interleaved product x * h is computed as x * (hr, hr) + swapped (x) * (-hi, hi),
        the operations of the plain kernel lane for lane. */
    template <typename Ops>
    void multiplyAccumulateFourLanes (const float* const* x, const float* h, size_t hStride, size_t count,
                                      const float* start, float* result, size_t beginFloat, size_t endFloat) noexcept
    {
        for (size_t g = beginFloat; g < endFloat; g += groupSize)
        {
            // A null start begins from zero. Each group of start is loaded before the same group
            // of result is stored, so both may point to one array.
            auto acc0 = start != nullptr ? Ops::load (start + g) : Ops::zero();
            auto acc1 = start != nullptr ? Ops::load (start + g + 4) : Ops::zero();

            for (size_t k = 0; k < count; ++k)
            {
                const auto* xs = x[k] + g;
                const auto* bins = h + k * hStride + g;

                const auto x0 = Ops::load (xs), x1 = Ops::load (xs + 4);
                const auto h0 = Ops::load (bins), h1 = Ops::load (bins + 4);

                // For bins (hr0, hi0, hr1, hi1) the even lanes give (hr0, hr0, hr1, hr1) and the
                // negated odd ones (-hi0, hi0, -hi1, hi1). Multiplied by x and by x with its real
                // and imaginary parts exchanged, each pair adds up to xr * hr - xi * hi and xi *
                // hr + xr * hi.
                const auto same0 = Ops::mul (x0, Ops::duplicateEven (h0));
                const auto same1 = Ops::mul (x1, Ops::duplicateEven (h1));
                const auto swapped0 = Ops::mul (Ops::swapPairs (x0), Ops::negateEven (Ops::duplicateOdd (h0)));
                const auto swapped1 = Ops::mul (Ops::swapPairs (x1), Ops::negateEven (Ops::duplicateOdd (h1)));

                acc0 = Ops::add (acc0, Ops::add (same0, swapped0));
                acc1 = Ops::add (acc1, Ops::add (same1, swapped1));
            }

            Ops::store (result + g, acc0);
            Ops::store (result + g + 4, acc1);
        }
    }

    /** One group of outputs: four sums per output, one per tap of each four, added in pairs. */
    template <typename Ops>
    void filterGroupFourLanes (const float* taps, size_t numTaps, const float* x, float* result) noexcept
    {
        // Named accumulators: an array of them is not reliably kept in registers.
        auto a0 = Ops::zero(), b0 = Ops::zero(), a1 = Ops::zero(), b1 = Ops::zero();
        auto a2 = Ops::zero(), b2 = Ops::zero(), a3 = Ops::zero(), b3 = Ops::zero();

        for (size_t j = 0; j < numTaps; j += 4)
        {
            const auto* xj = x + j;
            const auto t0 = Ops::broadcast (taps[j]),     t1 = Ops::broadcast (taps[j + 1]);
            const auto t2 = Ops::broadcast (taps[j + 2]), t3 = Ops::broadcast (taps[j + 3]);

            // Tap j + t meets the samples from xj + t on: the a sums serve outputs 0 to 3, the b
            // sums outputs 4 to 7. These addresses move by one sample, so Ops::load must accept
            // unaligned ones.
            a0 = Ops::add (a0, Ops::mul (t0, Ops::load (xj)));
            b0 = Ops::add (b0, Ops::mul (t0, Ops::load (xj + 4)));
            a1 = Ops::add (a1, Ops::mul (t1, Ops::load (xj + 1)));
            b1 = Ops::add (b1, Ops::mul (t1, Ops::load (xj + 5)));
            a2 = Ops::add (a2, Ops::mul (t2, Ops::load (xj + 2)));
            b2 = Ops::add (b2, Ops::mul (t2, Ops::load (xj + 6)));
            a3 = Ops::add (a3, Ops::mul (t3, Ops::load (xj + 3)));
            b3 = Ops::add (b3, Ops::mul (t3, Ops::load (xj + 7)));
        }

        // The pairing is the plain kernel's, (0 + 1) + (2 + 3); another order would round
        // differently.
        Ops::store (result,     Ops::add (Ops::add (a0, a1), Ops::add (a2, a3)));
        Ops::store (result + 4, Ops::add (Ops::add (b0, b1), Ops::add (b2, b3)));
    }

    template <typename Ops>
    void filterGroupsFourLanes (const float* taps, size_t numTaps, const float* x, float* result, size_t numGroups) noexcept
    {
        for (size_t g = 0; g < numGroups; ++g)
            filterGroupFourLanes<Ops> (taps, numTaps, x + g * groupSize, result + g * groupSize);
    }

    template <typename Ops>
    float dotProductFourLanes (const float* taps, size_t numTaps, const float* x) noexcept
    {
        auto a = Ops::zero(), b = Ops::zero();
        size_t j = 0;

        for (; j + 8 <= numTaps; j += 8)
        {
            a = Ops::add (a, Ops::mul (Ops::load (taps + j), Ops::load (x + j)));
            b = Ops::add (b, Ops::mul (Ops::load (taps + j + 4), Ops::load (x + j + 4)));
        }

        // numTaps must be a multiple of four, so at most one register of taps is left: with 12
        // taps the loop takes 0 to 7 and this step 8 to 11.
        if (j < numTaps)
            a = Ops::add (a, Ops::mul (Ops::load (taps + j), Ops::load (x + j)));

        float lanes[4];
        Ops::store (lanes, Ops::add (a, b));
        return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }

    template <typename Ops>
    Kernels fourLaneKernels() noexcept
    {
        return { multiplyAccumulateFourLanes<Ops>, filterGroupsFourLanes<Ops>, dotProductFourLanes<Ops> };
    }
}
}
