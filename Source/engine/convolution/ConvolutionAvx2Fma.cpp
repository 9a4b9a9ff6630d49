#include "../InstructionSets.h"

// Compiled for AVX2 and FMA, and chosen only on a processor that has them.
#if ONDRAVELL_DSP_X86
#include "ConvolutionKernels.h"

#include <immintrin.h>

namespace convolution
{
    namespace
    {
        /** The multiply-accumulate over numGroups consecutive groups from g. Every group has
            sums of its own for the two products, so that the fused operations do not wait on
            each other, and the groups share each partition's pointers. The second sum
            collects swapped (x) * (hi, hi) and is taken away from the real parts at the end:
            to the bit, the sum of the products with (-hi, hi). Each lane's operations are the
            same, in the same order, however many groups run together.
        */
        template <size_t numGroups>
        inline void multiplyAccumulateGroups (const float* const* x, const float* h, size_t hStride, size_t count,
                                              const float* start, float* result, size_t g) noexcept
        {
            __m256 accSame[numGroups], accSwapped[numGroups];

            for (size_t n = 0; n < numGroups; ++n)
            {
                accSame[n] = start != nullptr ? _mm256_loadu_ps (start + g + n * groupSize) : _mm256_setzero_ps();
                accSwapped[n] = _mm256_setzero_ps();
            }

            for (size_t k = 0; k < count; ++k)
            {
                const auto* xs = x[k] + g;
                const auto* bins = h + k * hStride + g;

                for (size_t n = 0; n < numGroups; ++n)
                {
                    const auto xn = _mm256_loadu_ps (xs + n * groupSize);
                    const auto hn = _mm256_loadu_ps (bins + n * groupSize);
                    const auto swappedXn = _mm256_permute_ps (xn, _MM_SHUFFLE (2, 3, 0, 1));

                    accSame[n] = _mm256_fmadd_ps (xn, _mm256_moveldup_ps (hn), accSame[n]);
                    accSwapped[n] = _mm256_fmadd_ps (swappedXn, _mm256_movehdup_ps (hn), accSwapped[n]);
                }
            }

            for (size_t n = 0; n < numGroups; ++n)
                _mm256_storeu_ps (result + g + n * groupSize, _mm256_addsub_ps (accSame[n], accSwapped[n]));
        }

        void multiplyAccumulateAvx2 (const float* const* x, const float* h, size_t hStride, size_t count,
                                     const float* start, float* result, size_t beginFloat, size_t endFloat) noexcept
        {
            // Four groups at a time keep eight independent sums in flight, enough to cover
            // the fused operations' latency.
            constexpr size_t groupsTogether = 4;
            auto g = beginFloat;

            for (; g + groupsTogether * groupSize <= endFloat; g += groupsTogether * groupSize)
                multiplyAccumulateGroups<groupsTogether> (x, h, hStride, count, start, result, g);

            for (; g < endFloat; g += groupSize)
                multiplyAccumulateGroups<1> (x, h, hStride, count, start, result, g);
        }

        /** numGroups groups of outputs from one pass over the taps: each tap, once broadcast,
            serves all of them. Each output's four sums are the ones a single group would
            make, in the same order.
        */
        template <size_t numGroups>
        inline void filterGroupsTogether (const float* taps, size_t numTaps, const float* x, float* result) noexcept
        {
            __m256 sums[4][numGroups];

            for (auto& perTap : sums)
                for (auto& sum : perTap)
                    sum = _mm256_setzero_ps();

            for (size_t j = 0; j < numTaps; j += 4)
            {
                for (size_t t = 0; t < 4; ++t)
                {
                    const auto tap = _mm256_set1_ps (taps[j + t]);

                    for (size_t n = 0; n < numGroups; ++n)
                        sums[t][n] = _mm256_fmadd_ps (tap, _mm256_loadu_ps (x + n * groupSize + j + t), sums[t][n]);
                }
            }

            for (size_t n = 0; n < numGroups; ++n)
                _mm256_storeu_ps (result + n * groupSize, _mm256_add_ps (_mm256_add_ps (sums[0][n], sums[1][n]),
                                                                         _mm256_add_ps (sums[2][n], sums[3][n])));
        }

        // Two groups at a time: eight independent sums cover the fused operations' latency.
        void filterGroupsAvx2 (const float* taps, size_t numTaps, const float* x, float* result, size_t numGroups) noexcept
        {
            size_t g = 0;

            for (; g + 2 <= numGroups; g += 2)
                filterGroupsTogether<2> (taps, numTaps, x + g * groupSize, result + g * groupSize);

            if (g < numGroups)
                filterGroupsTogether<1> (taps, numTaps, x + g * groupSize, result + g * groupSize);
        }
    }

    Kernels getAvx2FmaKernels() noexcept
    {
        // A single output gains nothing from the wider registers: SSE2's dot product.
        return { multiplyAccumulateAvx2, filterGroupsAvx2, getSse2Kernels().dotProduct };
    }
}
#endif
