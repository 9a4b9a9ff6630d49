#include "../InstructionSets.h"

// Compiled for AVX-512, and chosen only on a processor that has it.
#if ONDRAVELL_DSP_X86
// GCC 12's AVX-512 intrinsics pass an undefined vector to their masked builtins, which
// its own uninitialised-value warning then reports inside the header.
#if ! defined (__clang__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wuninitialized"
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if ! defined (__clang__)
 #pragma GCC diagnostic pop
#endif

#include "ReverbKernelParts.h"
#include "../VectorOps.h"

namespace reverb
{
namespace
{
    //==============================================================================
    // AVX-512: both channels' eight combs in the sixteen lanes of one register, the left
    // channel's in the lower half, eight samples at a time; the all-passes sixteen
    // samples at a time.
    inline __m512 joinHalves (__m256 lower, __m256 upper) noexcept
    {
        return _mm512_castpd_ps (_mm512_insertf64x4 (_mm512_castps_pd (_mm512_castps256_ps512 (lower)),
                                                     _mm256_castps_pd (upper), 1));
    }

    inline __m256 lowerHalf (__m512 v) noexcept
    {
        return _mm512_castps512_ps256 (v);
    }

    inline __m256 upperHalf (__m512 v) noexcept
    {
        return _mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (v), 1));
    }

    /** transpose8 in each half of the registers. */
    inline void transpose8InHalves (__m512* r) noexcept
    {
        // The 128-bit lanes (a0, b0 | a2, b2) and (a1, b1 | a3, b3) of two registers a and b.
        const auto firstLanes  = _mm512_setr_epi32 (0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27);
        const auto secondLanes = _mm512_setr_epi32 (4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14, 15, 28, 29, 30, 31);

        const auto t0 = _mm512_unpacklo_ps (r[0], r[1]), t1 = _mm512_unpackhi_ps (r[0], r[1]);
        const auto t2 = _mm512_unpacklo_ps (r[2], r[3]), t3 = _mm512_unpackhi_ps (r[2], r[3]);
        const auto t4 = _mm512_unpacklo_ps (r[4], r[5]), t5 = _mm512_unpackhi_ps (r[4], r[5]);
        const auto t6 = _mm512_unpacklo_ps (r[6], r[7]), t7 = _mm512_unpackhi_ps (r[6], r[7]);

        const auto u0 = _mm512_shuffle_ps (t0, t2, 0x44), u1 = _mm512_shuffle_ps (t0, t2, 0xee);
        const auto u2 = _mm512_shuffle_ps (t1, t3, 0x44), u3 = _mm512_shuffle_ps (t1, t3, 0xee);
        const auto u4 = _mm512_shuffle_ps (t4, t6, 0x44), u5 = _mm512_shuffle_ps (t4, t6, 0xee);
        const auto u6 = _mm512_shuffle_ps (t5, t7, 0x44), u7 = _mm512_shuffle_ps (t5, t7, 0xee);

        r[0] = _mm512_permutex2var_ps (u0, firstLanes, u4);
        r[1] = _mm512_permutex2var_ps (u1, firstLanes, u5);
        r[2] = _mm512_permutex2var_ps (u2, firstLanes, u6);
        r[3] = _mm512_permutex2var_ps (u3, firstLanes, u7);
        r[4] = _mm512_permutex2var_ps (u0, secondLanes, u4);
        r[5] = _mm512_permutex2var_ps (u1, secondLanes, u5);
        r[6] = _mm512_permutex2var_ps (u2, secondLanes, u6);
        r[7] = _mm512_permutex2var_ps (u3, secondLanes, u7);
    }

    // The AVX kernel's operations, lane for lane, with the two channels in one register:
    // half the instructions for the same recursion.
    void stereoCombVectorsAvx512 (Channel* const* channels, float* const (*lines)[numCombs],
                                                                const float* input, const float* damp,
                                                                const float* feedbackLevel, float* const* sums,
                                                                int offset, int numSamples) noexcept
    {
        const auto one = _mm512_set1_ps (1.0f), tiny = _mm512_set1_ps (undenormaliser);
        auto last = joinHalves (_mm256_loadu_ps (channels[0]->last), _mm256_loadu_ps (channels[1]->last));

        for (int i = 0; i < numSamples; i += 8)
        {
            __m512 v[(size_t) numCombs];

            for (int j = 0; j < numCombs; ++j)
                v[j] = joinHalves (_mm256_loadu_ps (lines[0][j] + i), _mm256_loadu_ps (lines[1][j] + i));

            // The comb outputs, summed along time in the comb order.
            auto total = _mm512_setzero_ps();

            for (int j = 0; j < numCombs; ++j)
                total = _mm512_add_ps (total, v[j]);

            _mm256_storeu_ps (sums[0] + offset + i, lowerHalf (total));
            _mm256_storeu_ps (sums[1] + offset + i, upperHalf (total));

            transpose8InHalves (v);   // v[k]: sample i + k of every comb of both channels

            for (int k = 0; k < 8; ++k)
            {
                const auto d = _mm512_set1_ps (damp[i + k]);
                const auto keep = _mm512_sub_ps (one, d);
                const auto in = _mm512_set1_ps (input[i + k]);
                const auto feedbackK = _mm512_set1_ps (feedbackLevel[i + k]);

                auto l = _mm512_add_ps (_mm512_mul_ps (v[k], keep), _mm512_mul_ps (last, d));
                last = _mm512_sub_ps (_mm512_add_ps (l, tiny), tiny);

                const auto f = _mm512_add_ps (in, _mm512_mul_ps (last, feedbackK));
                v[k] = _mm512_sub_ps (_mm512_add_ps (f, tiny), tiny);
            }

            transpose8InHalves (v);

            for (int j = 0; j < numCombs; ++j)
            {
                _mm256_storeu_ps (lines[0][j] + i, lowerHalf (v[j]));
                _mm256_storeu_ps (lines[1][j] + i, upperHalf (v[j]));
            }
        }

        _mm256_storeu_ps (channels[0]->last, lowerHalf (last));
        _mm256_storeu_ps (channels[1]->last, upperHalf (last));
    }

    void stereoCombsAvx512 (Channel* const* channels, const float* input, const float* damp,
                                                          const float* feedbackLevel, float* const* sums, int numSamples) noexcept
    {
        combsInVectors<8, 2> (channels, input, damp, feedbackLevel, sums, numSamples, stereoCombVectorsAvx512);
    }

    /** The all-pass on fewer than sixteen consecutive samples, in the lanes of one vector
        whose other lanes are neither read nor written. */
    void allPassPartialVectorAvx512 (float* line, float* samples, int numSamples) noexcept
    {
        const auto half = _mm512_set1_ps (0.5f), tiny = _mm512_set1_ps (undenormaliser);
        const auto lanes = (__mmask16) ((1u << numSamples) - 1u);

        const auto delayed = _mm512_maskz_loadu_ps (lanes, line);
        const auto input = _mm512_maskz_loadu_ps (lanes, samples);
        const auto fedBack = _mm512_add_ps (input, _mm512_mul_ps (delayed, half));
        _mm512_mask_storeu_ps (line, lanes, _mm512_sub_ps (_mm512_add_ps (fedBack, tiny), tiny));
        _mm512_mask_storeu_ps (samples, lanes, _mm512_sub_ps (delayed, input));
    }

    // What is left before a wrap or the end in one partial vector, not sample by sample.
    void allPassAvx512 (Line& line, float* samples, int numSamples) noexcept
    {
        allPassInRuns<16> (line, samples, numSamples, allPassVectors<kernels::Avx512Ops>,
                           [] (Line& rest, float* restSamples, int numRest) noexcept
                           {
                               allPassPartialVectorAvx512 (rest.data + rest.position, restSamples, numRest);
                               advance (rest, numRest);
                           });
    }
}

Kernels getAvx512Kernels() noexcept
{
    // The mono combs fill only half of these registers: the AVX ones serve.
    return { 16, getAvxKernels().monoCombs, stereoCombsAvx512, allPassAvx512 };
}
}
#endif
