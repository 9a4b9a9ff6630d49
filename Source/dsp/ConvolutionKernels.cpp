/*
 * Runs the convolver's inner loops in two forms, SSE intrinsics or plain loops, both working on
 * eight floats at a time and adding in the same order. For spectra, multiplyAccumulate hands its
 * full length to multiplyAccumulateRange, which sums the products over the partitions into one
 * result spectrum. For samples, filterGroup gives DirectHead::process eight consecutive outputs
 * per call. Nothing is kept between calls, so the callers own the buffers and their padding.
 */
#include "ConvolutionKernels.h"

// SSE2 is part of every x86-64 target; other targets get the plain loops, which
// PARTITIONED_CONVOLVER_NO_SIMD also selects so that they can be tested here.
#if (defined (__SSE2__) || defined (_M_X64)) && ! defined (PARTITIONED_CONVOLVER_NO_SIMD)
 #define PARTITIONED_CONVOLVER_SSE 1
 #include <emmintrin.h>
#else
 #define PARTITIONED_CONVOLVER_SSE 0
#endif

namespace convolution
{
    void multiplyAccumulate (const float* const* x, const PartitionSpectra& h, size_t firstPartition, size_t count,
                             const float* start, float* result, size_t numFloats) noexcept
    {
        multiplyAccumulateRange (x, h, firstPartition, count, start, result, 0, numFloats);
    }

    void multiplyAccumulateRange (const float* const* x, const PartitionSpectra& h, size_t firstPartition, size_t count,
                                  const float* start, float* result, size_t beginFloat, size_t endFloat) noexcept
    {
        // The end is in effect rounded up to a whole group: the 130 floats of a 128-point
        // transform take g from 0 to 128 and touch floats up to 135, within the 144 of a padded
        // BlockArray block.
        for (size_t g = beginFloat; g < endFloat; g += groupSize)
        {
           #if PARTITIONED_CONVOLVER_SSE
            // Aligned loads need 16-byte boundaries, so a beginFloat off the group grid could
            // fault here.
            auto acc0 = start != nullptr ? _mm_load_ps (start + g) : _mm_setzero_ps();
            auto acc1 = start != nullptr ? _mm_load_ps (start + g + 4) : _mm_setzero_ps();

            // With count 0 the group becomes a copy of start, or zeros if start is null; a
            // one-partition ImmediateSection clears its older blocks' sum this way.
            for (size_t k = 0; k < count; ++k)
            {
                const auto* xs = x[k] + g;
                const auto* same = h.getSame (firstPartition + k) + g;
                const auto* swapped = h.getSwapped (firstPartition + k) + g;

                const auto x0 = _mm_load_ps (xs), x1 = _mm_load_ps (xs + 4);
                // Swaps re and im within each bin. For x = (1, 2) and h = (3, 4), same is (3, 3)
                // and swapped is (-4, 4), giving (3 - 8, 6 + 4) = (-5, 10).
                const auto s0 = _mm_shuffle_ps (x0, x0, _MM_SHUFFLE (2, 3, 0, 1));
                const auto s1 = _mm_shuffle_ps (x1, x1, _MM_SHUFFLE (2, 3, 0, 1));

                acc0 = _mm_add_ps (acc0, _mm_add_ps (_mm_mul_ps (x0, _mm_load_ps (same)),
                                                     _mm_mul_ps (s0, _mm_load_ps (swapped))));
                acc1 = _mm_add_ps (acc1, _mm_add_ps (_mm_mul_ps (x1, _mm_load_ps (same + 4)),
                                                     _mm_mul_ps (s1, _mm_load_ps (swapped + 4))));
            }

            _mm_store_ps (result + g, acc0);
            _mm_store_ps (result + g + 4, acc1);
           #else
            float acc[groupSize];

            for (size_t l = 0; l < groupSize; ++l)
                acc[l] = start != nullptr ? start[g + l] : 0.0f;

            for (size_t k = 0; k < count; ++k)
            {
                const auto* xs = x[k] + g;
                const auto* same = h.getSame (firstPartition + k) + g;
                const auto* swapped = h.getSwapped (firstPartition + k) + g;

                // l ^ 1 picks the other half of the bin (0 with 1, 2 with 3), as the shuffle does.
                for (size_t l = 0; l < groupSize; ++l)
                    acc[l] += xs[l] * same[l] + xs[l ^ 1] * swapped[l];
            }

            std::copy (acc, acc + groupSize, result + g);
           #endif
        }
    }

    // result[l] sums taps[j] * x[j + l], so x must be readable for seven floats beyond the tap
    // count: 64 taps read x[0] to x[70], even if the caller keeps fewer outputs.
    void DirectHead::filterGroup (const float* taps, size_t numTapsInMultiplesOf4,
                                  const float* x, float* result) noexcept
    {
       #if PARTITIONED_CONVOLVER_SSE
        // Named accumulators: an array of them is not reliably kept in registers.
        auto a0 = _mm_setzero_ps(), b0 = _mm_setzero_ps(), a1 = _mm_setzero_ps(), b1 = _mm_setzero_ps();
        auto a2 = _mm_setzero_ps(), b2 = _mm_setzero_ps(), a3 = _mm_setzero_ps(), b3 = _mm_setzero_ps();

        for (size_t j = 0; j < numTapsInMultiplesOf4; j += 4)
        {
            const auto* xj = x + j;
            const auto t0 = _mm_set1_ps (taps[j]),     t1 = _mm_set1_ps (taps[j + 1]);
            const auto t2 = _mm_set1_ps (taps[j + 2]), t3 = _mm_set1_ps (taps[j + 3]);

            // Each tap's load starts one float later than the last, so a lane stays with one
            // output and the loads cannot all be aligned.
            a0 = _mm_add_ps (a0, _mm_mul_ps (t0, _mm_loadu_ps (xj)));
            b0 = _mm_add_ps (b0, _mm_mul_ps (t0, _mm_loadu_ps (xj + 4)));
            a1 = _mm_add_ps (a1, _mm_mul_ps (t1, _mm_loadu_ps (xj + 1)));
            b1 = _mm_add_ps (b1, _mm_mul_ps (t1, _mm_loadu_ps (xj + 5)));
            a2 = _mm_add_ps (a2, _mm_mul_ps (t2, _mm_loadu_ps (xj + 2)));
            b2 = _mm_add_ps (b2, _mm_mul_ps (t2, _mm_loadu_ps (xj + 6)));
            a3 = _mm_add_ps (a3, _mm_mul_ps (t3, _mm_loadu_ps (xj + 3)));
            b3 = _mm_add_ps (b3, _mm_mul_ps (t3, _mm_loadu_ps (xj + 7)));
        }

        _mm_storeu_ps (result,     _mm_add_ps (_mm_add_ps (a0, a1), _mm_add_ps (a2, a3)));
        _mm_storeu_ps (result + 4, _mm_add_ps (_mm_add_ps (b0, b1), _mm_add_ps (b2, b3)));
       #else
        float a[4][groupSize] = {};

        for (size_t j = 0; j < numTapsInMultiplesOf4; j += 4)
            for (size_t t = 0; t < 4; ++t)
                for (size_t l = 0; l < groupSize; ++l)
                    a[t][l] += taps[j + t] * x[j + t + l];

        for (size_t l = 0; l < groupSize; ++l)
            result[l] = (a[0][l] + a[1][l]) + (a[2][l] + a[3][l]);
       #endif
    }
}
