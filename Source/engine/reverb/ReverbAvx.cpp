/*
 * Runs the eight combs of one or two channels in the lanes of AVX registers. Eight samples of each
 * line are loaded and summed into the output, then transposed so that one register holds one
 * instant of all combs. The damped feedback runs through the eight instants in order, and a second
 * transpose puts the results back in line order, to be written over the samples read. Between
 * calls the state is in the lines and in each channel's last.
 */
#include "../InstructionSets.h"

// Compiled for AVX, and chosen only on a processor that has it.
#if ONDRAVELL_DSP_X86
#include "ReverbKernelParts.h"
#include "../VectorOps.h"

namespace reverb
{
namespace
{
    //==============================================================================
    // AVX: the eight combs in the eight lanes of a register, eight samples at a time.
    inline void transpose8 (__m256* r) noexcept
    {
        // Unpacking works within each 128-bit half: t0 holds elements 0 and 1 of rows 0 and 1,
        // interleaved, and their elements 4 and 5 above.
        const auto t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
        const auto t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
        const auto t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
        const auto t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);

        // 0x44 joins the lower pairs, 0xee the upper ones: u0 holds element 0 of rows 0 to 3, then
        // their element 4.
        const auto u0 = _mm256_shuffle_ps (t0, t2, 0x44), u1 = _mm256_shuffle_ps (t0, t2, 0xee);
        const auto u2 = _mm256_shuffle_ps (t1, t3, 0x44), u3 = _mm256_shuffle_ps (t1, t3, 0xee);
        const auto u4 = _mm256_shuffle_ps (t4, t6, 0x44), u5 = _mm256_shuffle_ps (t4, t6, 0xee);
        const auto u6 = _mm256_shuffle_ps (t5, t7, 0x44), u7 = _mm256_shuffle_ps (t5, t7, 0xee);

        // 0x20 joins low halves and 0x31 high halves, so r[0] ends as element 0 of all eight rows
        // and r[4] as element 4.
        r[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
        r[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
        r[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
        r[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
        r[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
        r[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
        r[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
        r[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
    }

    // The two channels' chains run interleaved, so that their latencies overlap.
    template <int numChannels>
    void combVectorsAvx (Channel* const* channels, float* const (*lines)[numCombs], const float* input,
                                                    const float* damp, const float* feedbackLevel, float* const* sums,
                                                    int offset, int numSamples) noexcept
    {
        const auto one = _mm256_set1_ps (1.0f), tiny = _mm256_set1_ps (undenormaliser);
        __m256 last[(size_t) numChannels];

        for (int c = 0; c < numChannels; ++c)
            last[c] = _mm256_loadu_ps (channels[c]->last);

        // numSamples must be a multiple of eight. Eight samples are read before they are written
        // back, so a line must be at least eight long.
        for (int i = 0; i < numSamples; i += 8)
        {
            __m256 v[(size_t) numChannels][(size_t) numCombs];

            for (int c = 0; c < numChannels; ++c)
            {
                for (int j = 0; j < numCombs; ++j)
                    v[c][j] = _mm256_loadu_ps (lines[c][j] + i);

                // The comb outputs, summed along time in the comb order.
                auto total = _mm256_setzero_ps();

                for (int j = 0; j < numCombs; ++j)
                    total = _mm256_add_ps (total, v[c][j]);

                _mm256_storeu_ps (sums[c] + offset + i, total);

                transpose8 (v[c]);   // v[c][k]: sample i + k of every comb
            }

            // Each instant needs the low-pass state of the one before, so time cannot be spread
            // over the lanes here; the combs are independent and can.
            for (int k = 0; k < 8; ++k)
            {
                const auto d = _mm256_set1_ps (damp[i + k]);
                const auto keep = _mm256_sub_ps (one, d);
                const auto in = _mm256_set1_ps (input[i + k]);
                const auto feedbackK = _mm256_set1_ps (feedbackLevel[i + k]);

                for (int c = 0; c < numChannels; ++c)
                {
                    // With damp 0.2, a line sample of 1 and a last of 0.5 this gives 0.8 + 0.1 =
                    // 0.9; input 0.01 and feedback 0.84 then write back 0.01 + 0.756 = 0.766.
                    auto l = _mm256_add_ps (_mm256_mul_ps (v[c][k], keep), _mm256_mul_ps (last[c], d));
                    // Adding and then taking away tiny rounds values far below it to zero, so a
                    // fading tail does not linger in slow denormals. The two steps must not be
                    // simplified away.
                    last[c] = _mm256_sub_ps (_mm256_add_ps (l, tiny), tiny);

                    const auto f = _mm256_add_ps (in, _mm256_mul_ps (last[c], feedbackK));
                    v[c][k] = _mm256_sub_ps (_mm256_add_ps (f, tiny), tiny);
                }
            }

            for (int c = 0; c < numChannels; ++c)
            {
                transpose8 (v[c]);

                for (int j = 0; j < numCombs; ++j)
                    _mm256_storeu_ps (lines[c][j] + i, v[c][j]);
            }
        }

        for (int c = 0; c < numChannels; ++c)
            _mm256_storeu_ps (channels[c]->last, last[c]);
    }

    template <int numChannels>
    void combsAvx (Channel* const* channels, const float* input, const float* damp,
                                              const float* feedbackLevel, float* const* sums, int numSamples) noexcept
    {
        combsInVectors<8, numChannels> (channels, input, damp, feedbackLevel, sums, numSamples, combVectorsAvx<numChannels>);
    }
}

Kernels getAvxKernels() noexcept
{
    // The 8 is the vector width, which FreeverbReverb compares with its shortest line.
    return { 8, combsAvx<1>, combsAvx<2>, allPassWholeVectors<kernels::AvxOps> };
}
}
#endif
