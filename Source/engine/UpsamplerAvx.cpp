#include "InstructionSets.h"

// Compiled for AVX, and chosen only on a processor that has it. It must round exactly as
// Upsampler::filter does: our sources are compiled without floating-point contraction,
// and this file for a target without fused multiply-add. It includes nothing with inline
// functions of external linkage, so that no copy compiled for AVX can stand in for one
// that the rest of the program calls.
#if ONDRAVELL_DSP_X86
#include "UpsamplerKernels.h"

#include <immintrin.h>

namespace upsampler
{
    namespace
    {
        /** Upsampler::filter's operations, lane for lane: the eight sums in one register, each
            taking its four products in the same order, then added in pairs, pairs of pairs and
            halves (a sum of two floats is the same whichever comes first).
        */
        inline float filterAvx (const float* taps, const float* recent) noexcept
        {
            auto sums = _mm256_setzero_ps();

            for (int k = 0; k < tapsPerPhase; k += 8)
                sums = _mm256_add_ps (sums, _mm256_mul_ps (_mm256_loadu_ps (taps + k), _mm256_loadu_ps (recent + k)));

            const auto pairs = _mm256_add_ps (sums, _mm256_permute_ps (sums, _MM_SHUFFLE (2, 3, 0, 1)));
            const auto quads = _mm256_add_ps (pairs, _mm256_permute_ps (pairs, _MM_SHUFFLE (1, 0, 3, 2)));
            return _mm_cvtss_f32 (_mm_add_ss (_mm256_castps256_ps128 (quads), _mm256_extractf128_ps (quads, 1)));
        }

        void runStretchAvx (const float* coefficients, const float* recent, int phase, int factor,
                            float* output, int numOutputs) noexcept
        {
            for (int i = 0; i < numOutputs; ++i)
            {
                if (phase == 0)
                    --recent;

                output[i] = filterAvx (coefficients + phase * tapsPerPhase, recent);

                if (++phase == factor)
                    phase = 0;
            }
        }
    }

    Kernels getAvxKernels() noexcept
    {
        return { runStretchAvx };
    }
}
#endif
