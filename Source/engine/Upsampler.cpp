#include "Upsampler.h"
#include "InstructionSets.h"

// The vector filter must round exactly as Upsampler::filter does: our sources are
// compiled without floating-point contraction, and the AVX code is built for a target
// without fused multiply-add.
#if ONDRAVELL_DSP_X86 && defined (__GNUC__)
 #define UPSAMPLER_X86 1
 #include <immintrin.h>
 #define UPSAMPLER_TARGET_AVX __attribute__ ((target ("avx")))
#else
 #define UPSAMPLER_X86 0
#endif

namespace chain
{

namespace
{
    constexpr auto tapsPerPhase = Upsampler::tapsPerPhase;

    // recent starts at the newest sample before the stretch's first push; every push makes
    // the one before it in memory the newest.
    void runStretchPortable (const float* coefficients, const float* recent, int phase, int factor,
                             float* output, int numOutputs) noexcept
    {
        for (int i = 0; i < numOutputs; ++i)
        {
            if (phase == 0)
                --recent;

            output[i] = Upsampler::filter (coefficients + phase * tapsPerPhase, recent);

            if (++phase == factor)
                phase = 0;
        }
    }

   #if UPSAMPLER_X86
    /** Upsampler::filter's operations, lane for lane: the eight sums in one register, each
        taking its four products in the same order, then added in pairs, pairs of pairs and
        halves (a sum of two floats is the same whichever comes first).
    */
    UPSAMPLER_TARGET_AVX inline float filterAvx (const float* taps, const float* recent) noexcept
    {
        auto sums = _mm256_setzero_ps();

        for (int k = 0; k < tapsPerPhase; k += 8)
            sums = _mm256_add_ps (sums, _mm256_mul_ps (_mm256_loadu_ps (taps + k), _mm256_loadu_ps (recent + k)));

        const auto pairs = _mm256_add_ps (sums, _mm256_permute_ps (sums, _MM_SHUFFLE (2, 3, 0, 1)));
        const auto quads = _mm256_add_ps (pairs, _mm256_permute_ps (pairs, _MM_SHUFFLE (1, 0, 3, 2)));
        return _mm_cvtss_f32 (_mm_add_ss (_mm256_castps256_ps128 (quads), _mm256_extractf128_ps (quads, 1)));
    }

    UPSAMPLER_TARGET_AVX void runStretchAvx (const float* coefficients, const float* recent, int phase, int factor,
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
   #endif
}

//==============================================================================
Upsampler::StretchFunction Upsampler::getBestStretchFunction() noexcept
{
   #if UPSAMPLER_X86
    if (kernels::isSupported (kernels::InstructionSet::avx))
        return runStretchAvx;
   #endif

    return runStretchPortable;
}

Upsampler::StretchFunction Upsampler::getPortableStretchFunction() noexcept
{
    return runStretchPortable;
}

void Upsampler::process (const float* pushed, int& phase, float* output, int numOutputs) noexcept
{
    while (numOutputs > 0)
    {
        // As many outputs as take at most maxPushesPerStretch pushes.
        const auto firstPush = (factor - phase) % factor;
        const auto numInStretch = std::min (numOutputs, firstPush + maxPushesPerStretch * factor);
        const auto numPushes = numInStretch > firstPush ? (numInStretch - firstPush + factor - 1) / factor : 0;

        // The stretch's pushes and the history, newest first, in one run of memory.
        std::array<float, maxPushesPerStretch + tapsPerPhase> line;

        for (int j = 0; j < numPushes; ++j)
            line[(size_t) (numPushes - 1 - j)] = pushed[j];

        std::copy (history.begin() + position, history.begin() + position + tapsPerPhase, line.begin() + numPushes);

        runStretch (coefficients.data(), line.data() + numPushes, phase, factor, output, numInStretch);

        std::copy (line.begin(), line.begin() + tapsPerPhase, history.begin());
        std::copy (line.begin(), line.begin() + tapsPerPhase, history.begin() + tapsPerPhase);
        position = 0;

        phase = (phase + numInStretch) % factor;
        pushed += numPushes;
        output += numInStretch;
        numOutputs -= numInStretch;
    }
}

} // namespace chain
