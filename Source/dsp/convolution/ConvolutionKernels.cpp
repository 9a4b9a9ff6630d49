#include "ConvolutionKernels.h"

// SSE2 is part of every x86-64 target; other targets get the plain loops, which
// PARTITIONED_CONVOLVER_NO_SIMD also selects so that they can be tested here. The
// AVX2/FMA variants are compiled for those instructions function by function and
// chosen only on a processor that has them, so the library still runs on any x86-64.
#if (defined (__SSE2__) || defined (_M_X64)) && ! defined (PARTITIONED_CONVOLVER_NO_SIMD)
 #define PARTITIONED_CONVOLVER_SSE 1
 #include <emmintrin.h>
#else
 #define PARTITIONED_CONVOLVER_SSE 0
#endif

#if PARTITIONED_CONVOLVER_SSE && defined (__GNUC__) && defined (__x86_64__)
 #define PARTITIONED_CONVOLVER_AVX2 1
 #include <immintrin.h>
 #define PARTITIONED_CONVOLVER_TARGET_AVX2 __attribute__ ((target ("avx2,fma")))
#else
 #define PARTITIONED_CONVOLVER_AVX2 0
#endif

namespace convolution
{
    namespace
    {
        // An interleaved product x * h is computed as x * (hr, hr) + swapped (x) * (-hi, hi),
        // the same operations in every kernel set (taking away a product is adding its
        // negation, to the bit).
        void multiplyAccumulatePortable (const float* const* x, const PartitionSpectra& h, size_t firstPartition, size_t count,
                                         const float* start, float* result, size_t beginFloat, size_t endFloat) noexcept
        {
            for (size_t g = beginFloat; g < endFloat; g += groupSize)
            {
                float acc[groupSize];

                for (size_t l = 0; l < groupSize; ++l)
                    acc[l] = start != nullptr ? start[g + l] : 0.0f;

                for (size_t k = 0; k < count; ++k)
                {
                    const auto* xs = x[k] + g;
                    const auto* bins = h.get (firstPartition + k) + g;

                    for (size_t l = 0; l < groupSize; l += 2)
                    {
                        const auto hr = bins[l], hi = bins[l + 1];
                        acc[l]     += xs[l] * hr     + xs[l + 1] * -hi;
                        acc[l + 1] += xs[l + 1] * hr + xs[l] * hi;
                    }
                }

                std::copy (acc, acc + groupSize, result + g);
            }
        }

        void filterGroupPortable (const float* taps, size_t numTaps, const float* x, float* result) noexcept
        {
            float a[4][groupSize] = {};

            for (size_t j = 0; j < numTaps; j += 4)
                for (size_t t = 0; t < 4; ++t)
                    for (size_t l = 0; l < groupSize; ++l)
                        a[t][l] += taps[j + t] * x[j + t + l];

            for (size_t l = 0; l < groupSize; ++l)
                result[l] = (a[0][l] + a[1][l]) + (a[2][l] + a[3][l]);
        }

        float dotProductPortable (const float* taps, size_t numTaps, const float* x) noexcept
        {
            float a[4] = {};

            for (size_t j = 0; j < numTaps; j += 4)
                for (size_t t = 0; t < 4; ++t)
                    a[t] += taps[j + t] * x[j + t];

            return (a[0] + a[1]) + (a[2] + a[3]);
        }

       #if PARTITIONED_CONVOLVER_SSE
        void multiplyAccumulateSse2 (const float* const* x, const PartitionSpectra& h, size_t firstPartition, size_t count,
                                     const float* start, float* result, size_t beginFloat, size_t endFloat) noexcept
        {
            const auto negateReal = _mm_castsi128_ps (_mm_set_epi32 (0, (int) 0x80000000, 0, (int) 0x80000000));

            for (size_t g = beginFloat; g < endFloat; g += groupSize)
            {
                auto acc0 = start != nullptr ? _mm_load_ps (start + g) : _mm_setzero_ps();
                auto acc1 = start != nullptr ? _mm_load_ps (start + g + 4) : _mm_setzero_ps();

                for (size_t k = 0; k < count; ++k)
                {
                    const auto* xs = x[k] + g;
                    const auto* bins = h.get (firstPartition + k) + g;

                    const auto x0 = _mm_load_ps (xs), x1 = _mm_load_ps (xs + 4);
                    const auto h0 = _mm_load_ps (bins), h1 = _mm_load_ps (bins + 4);
                    const auto s0 = _mm_shuffle_ps (x0, x0, _MM_SHUFFLE (2, 3, 0, 1));
                    const auto s1 = _mm_shuffle_ps (x1, x1, _MM_SHUFFLE (2, 3, 0, 1));
                    const auto same0 = _mm_shuffle_ps (h0, h0, _MM_SHUFFLE (2, 2, 0, 0));
                    const auto same1 = _mm_shuffle_ps (h1, h1, _MM_SHUFFLE (2, 2, 0, 0));
                    const auto swapped0 = _mm_xor_ps (_mm_shuffle_ps (h0, h0, _MM_SHUFFLE (3, 3, 1, 1)), negateReal);
                    const auto swapped1 = _mm_xor_ps (_mm_shuffle_ps (h1, h1, _MM_SHUFFLE (3, 3, 1, 1)), negateReal);

                    acc0 = _mm_add_ps (acc0, _mm_add_ps (_mm_mul_ps (x0, same0), _mm_mul_ps (s0, swapped0)));
                    acc1 = _mm_add_ps (acc1, _mm_add_ps (_mm_mul_ps (x1, same1), _mm_mul_ps (s1, swapped1)));
                }

                _mm_store_ps (result + g, acc0);
                _mm_store_ps (result + g + 4, acc1);
            }
        }

        void filterGroupSse2 (const float* taps, size_t numTaps, const float* x, float* result) noexcept
        {
            // Named accumulators: an array of them is not reliably kept in registers.
            auto a0 = _mm_setzero_ps(), b0 = _mm_setzero_ps(), a1 = _mm_setzero_ps(), b1 = _mm_setzero_ps();
            auto a2 = _mm_setzero_ps(), b2 = _mm_setzero_ps(), a3 = _mm_setzero_ps(), b3 = _mm_setzero_ps();

            for (size_t j = 0; j < numTaps; j += 4)
            {
                const auto* xj = x + j;
                const auto t0 = _mm_set1_ps (taps[j]),     t1 = _mm_set1_ps (taps[j + 1]);
                const auto t2 = _mm_set1_ps (taps[j + 2]), t3 = _mm_set1_ps (taps[j + 3]);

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
        }

        float dotProductSse2 (const float* taps, size_t numTaps, const float* x) noexcept
        {
            auto a = _mm_setzero_ps(), b = _mm_setzero_ps();
            size_t j = 0;

            for (; j + 8 <= numTaps; j += 8)
            {
                a = _mm_add_ps (a, _mm_mul_ps (_mm_loadu_ps (taps + j), _mm_loadu_ps (x + j)));
                b = _mm_add_ps (b, _mm_mul_ps (_mm_loadu_ps (taps + j + 4), _mm_loadu_ps (x + j + 4)));
            }

            if (j < numTaps)
                a = _mm_add_ps (a, _mm_mul_ps (_mm_loadu_ps (taps + j), _mm_loadu_ps (x + j)));

            float lanes[4];
            _mm_storeu_ps (lanes, _mm_add_ps (a, b));
            return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
        }
       #endif

       #if PARTITIONED_CONVOLVER_AVX2
        /** The AVX2/FMA multiply-accumulate over numGroups consecutive groups from g. Every
            group has sums of its own for the two products, so that the fused operations do
            not wait on each other, and the groups share each partition's pointers. The
            second sum collects swapped (x) * (hi, hi) and is taken away from the real parts
            at the end: to the bit, the sum of the products with (-hi, hi). Each lane's
            operations are the same, in the same order, however many groups run together.
        */
        template <size_t numGroups>
        PARTITIONED_CONVOLVER_TARGET_AVX2
        inline void multiplyAccumulateGroupsAvx2 (const float* const* x, const PartitionSpectra& h, size_t firstPartition,
                                                  size_t count, const float* start, float* result, size_t g) noexcept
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
                const auto* bins = h.get (firstPartition + k) + g;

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

        PARTITIONED_CONVOLVER_TARGET_AVX2
        void multiplyAccumulateAvx2 (const float* const* x, const PartitionSpectra& h, size_t firstPartition, size_t count,
                                     const float* start, float* result, size_t beginFloat, size_t endFloat) noexcept
        {
            // Four groups at a time keep eight independent sums in flight, enough to cover
            // the fused operations' latency.
            constexpr size_t groupsTogether = 4;
            auto g = beginFloat;

            for (; g + groupsTogether * groupSize <= endFloat; g += groupsTogether * groupSize)
                multiplyAccumulateGroupsAvx2<groupsTogether> (x, h, firstPartition, count, start, result, g);

            for (; g < endFloat; g += groupSize)
                multiplyAccumulateGroupsAvx2<1> (x, h, firstPartition, count, start, result, g);
        }

        /** numGroups groups of outputs from one pass over the taps: each tap, once broadcast,
            serves all of them. Each output's four sums are the ones a single group would
            make, in the same order.
        */
        template <size_t numGroups>
        PARTITIONED_CONVOLVER_TARGET_AVX2
        inline void filterGroupsTogetherAvx2 (const float* taps, size_t numTaps, const float* x, float* result) noexcept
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
        PARTITIONED_CONVOLVER_TARGET_AVX2
        void filterGroupsAvx2 (const float* taps, size_t numTaps, const float* x, float* result, size_t numGroups) noexcept
        {
            size_t g = 0;

            for (; g + 2 <= numGroups; g += 2)
                filterGroupsTogetherAvx2<2> (taps, numTaps, x + g * groupSize, result + g * groupSize);

            if (g < numGroups)
                filterGroupsTogetherAvx2<1> (taps, numTaps, x + g * groupSize, result + g * groupSize);
        }
       #endif

        /** numGroups groups of outputs, one after the other, with a kernel that makes one. */
        template <void (*filterGroup) (const float*, size_t, const float*, float*) noexcept>
        void filterGroupsOneByOne (const float* taps, size_t numTaps, const float* x, float* result, size_t numGroups) noexcept
        {
            for (size_t g = 0; g < numGroups; ++g)
                filterGroup (taps, numTaps, x + g * groupSize, result + g * groupSize);
        }

        struct KernelFunctions
        {
            decltype (&multiplyAccumulatePortable) multiplyAccumulate;
            decltype (&filterGroupsOneByOne<filterGroupPortable>) filterGroups;
            decltype (&dotProductPortable) dotProduct;
        };

        KernelFunctions getFunctions (KernelSet set) noexcept
        {
           #if PARTITIONED_CONVOLVER_AVX2
            if (set == KernelSet::avx2Fma)
                return { multiplyAccumulateAvx2, filterGroupsAvx2, dotProductSse2 };
           #endif

           #if PARTITIONED_CONVOLVER_SSE
            if (set != KernelSet::portable)
                return { multiplyAccumulateSse2, filterGroupsOneByOne<filterGroupSse2>, dotProductSse2 };
           #endif

            return { multiplyAccumulatePortable, filterGroupsOneByOne<filterGroupPortable>, dotProductPortable };
        }

        // Chosen once, before main() or on first use, never while audio runs.
        const KernelFunctions& getBestFunctions() noexcept
        {
            static const auto functions = getFunctions (getBestKernelSet());
            return functions;
        }
    }

    //==============================================================================
    bool isKernelSetSupported (KernelSet set) noexcept
    {
        switch (set)
        {
            case KernelSet::portable:
                return true;

            case KernelSet::sse2:
                return PARTITIONED_CONVOLVER_SSE != 0;

            case KernelSet::avx2Fma:
               #if PARTITIONED_CONVOLVER_AVX2
                // Explicitly, since this may run from another library's static constructors.
                __builtin_cpu_init();
                return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
               #else
                return false;
               #endif
        }

        return false;
    }

    KernelSet getBestKernelSet() noexcept
    {
        for (auto set : { KernelSet::avx2Fma, KernelSet::sse2 })
            if (isKernelSetSupported (set))
                return set;

        return KernelSet::portable;
    }

    void multiplyAccumulate (const float* const* x, const PartitionSpectra& h, size_t firstPartition, size_t count,
                             const float* start, float* result, size_t numFloats) noexcept
    {
        getBestFunctions().multiplyAccumulate (x, h, firstPartition, count, start, result, 0, numFloats);
    }

    void multiplyAccumulateRange (const float* const* x, const PartitionSpectra& h, size_t firstPartition, size_t count,
                                  const float* start, float* result, size_t beginFloat, size_t endFloat) noexcept
    {
        getBestFunctions().multiplyAccumulate (x, h, firstPartition, count, start, result, beginFloat, endFloat);
    }

    void multiplyAccumulateRangeWith (KernelSet set, const float* const* x, const PartitionSpectra& h, size_t firstPartition,
                                      size_t count, const float* start, float* result, size_t beginFloat, size_t endFloat) noexcept
    {
        getFunctions (set).multiplyAccumulate (x, h, firstPartition, count, start, result, beginFloat, endFloat);
    }

    //==============================================================================
    DirectHead::DirectHead (const float* h, size_t hLen, size_t numTapsToUse, size_t maxChunk, KernelSet set)
        : numTaps (roundUp (numTapsToUse, tapMultiple)),
          historyLength (numTaps - 1),
          capacity (historyLength + 8 * roundUp (maxChunk, groupSize)),
          reversedTaps (numTaps),
          samples (capacity + numTaps + groupSize),
          writePos (historyLength),
          filterGroups (getFunctions (set).filterGroups),
          dotProduct (getFunctions (set).dotProduct)
    {
        // Taps are stored reversed so that each output is a forward dot product.
        for (size_t i = 0; i < std::min (numTapsToUse, hLen); ++i)
            reversedTaps.get()[numTaps - 1 - i] = h[i];
    }

    DirectHead::DirectHead (const float* h, size_t hLen, size_t numTapsToUse, size_t maxChunk)
        : DirectHead (h, hLen, numTapsToUse, maxChunk, getBestKernelSet())
    {
    }

    void DirectHead::process (const float* input, float* output, size_t n) noexcept
    {
        if (writePos + n > capacity)
        {
            std::memmove (samples.get(), samples.get() + writePos - historyLength, historyLength * sizeof (float));
            writePos = historyLength;
        }

        std::copy (input, input + n, samples.get() + writePos);

        const auto* window = samples.get() + writePos - historyLength;
        writePos += n;
        const auto numWholeGroups = n / groupSize;
        filterGroups (reversedTaps.get(), numTaps, window, output, numWholeGroups);
        auto g = numWholeGroups * groupSize;

        // Fewer outputs than a group: one dot product each, rather than a whole group's
        // work for a few of its outputs.
        for (; g < n; ++g)
            output[g] = dotProduct (reversedTaps.get(), numTaps, window + g);
    }
}
