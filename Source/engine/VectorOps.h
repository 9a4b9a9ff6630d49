/*
 * Wraps the float intrinsics of SSE2, AVX, AVX-512F and 64-bit NEON in structs of static functions
 * that share their names, so that a kernel can take one as a template parameter and step through
 * its data by size floats. The four-lane structs add the shuffles for interleaved complex numbers
 * and a 4 by 4 transpose, while the wider ones hold plain arithmetic only. None of them keeps
 * state, so calls need no set-up or order.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// The operations that kernels written once for several instruction sets use, one table
// per set: each exists only where this file is compiled for its set. Everything here has
// internal linkage, so that no copy compiled for one set can stand in for another's.
#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

#if defined (__AVX__) || defined (__AVX512F__)
 #include <immintrin.h>
#endif

#if defined (__ARM_NEON)
 #include <arm_neon.h>
#endif

namespace kernels
{
namespace
{
   #if defined (__SSE2__)
    // The pair operations combine into a complex product: x * duplicateEven (h) + negateEven
    // (swapPairs (x) * duplicateOdd (h)). For x = 1 + 2i and h = 3 + 4i that is (3, 6) +
    // negateEven (8, 4) = (3, 6) + (-8, 4) = (-5, 10), two such products per vector.
    struct Sse2Ops
    {
        using Vector = __m128;
        static constexpr int size = 4;

        // The unaligned forms: p needs no 16-byte alignment, but four floats must be there to read
        // or write.
        static Vector load (const float* p) noexcept                { return _mm_loadu_ps (p); }
        static void store (float* p, Vector v) noexcept             { _mm_storeu_ps (p, v); }
        static Vector broadcast (float x) noexcept                  { return _mm_set1_ps (x); }
        static Vector zero() noexcept                               { return _mm_setzero_ps(); }
        static Vector add (Vector a, Vector b) noexcept             { return _mm_add_ps (a, b); }
        static Vector sub (Vector a, Vector b) noexcept             { return _mm_sub_ps (a, b); }
        static Vector mul (Vector a, Vector b) noexcept             { return _mm_mul_ps (a, b); }

        /** (x1, x0, x3, x2): each (re, im) pair as (im, re). */
        static Vector swapPairs (Vector x) noexcept                 { return _mm_shuffle_ps (x, x, _MM_SHUFFLE (2, 3, 0, 1)); }

        /** (h0, h0, h2, h2) and (h1, h1, h3, h3). */
        static Vector duplicateEven (Vector h) noexcept             { return _mm_shuffle_ps (h, h, _MM_SHUFFLE (2, 2, 0, 0)); }
        static Vector duplicateOdd (Vector h) noexcept              { return _mm_shuffle_ps (h, h, _MM_SHUFFLE (3, 3, 1, 1)); }

        /** (-x0, x1, -x2, x3), by the sign bit alone: to the bit what a negation gives. */
        static Vector negateEven (Vector x) noexcept
        {
            // _mm_set_epi32 takes the highest lane first, so its last argument is lane 0 and the
            // signs land on lanes 0 and 2. Flipping the bit also turns 0 into -0, which
            // subtracting from zero would not.
            return _mm_xor_ps (x, _mm_castsi128_ps (_mm_set_epi32 (0, (int) 0x80000000, 0, (int) 0x80000000)));
        }

        // Rewrites all four arguments in place, rows becoming columns: a ends as (a0, b0, c0, d0)
        // and d as (a3, b3, c3, d3).
        static void transpose (Vector& a, Vector& b, Vector& c, Vector& d) noexcept
        {
            _MM_TRANSPOSE4_PS (a, b, c, d);
        }
    };
   #endif

   #if defined (__AVX__)
    // Has no zero(), pair shuffles or transpose(), so a kernel that uses those does not compile
    // with it.
    struct AvxOps
    {
        using Vector = __m256;
        static constexpr int size = 8;

        static Vector load (const float* p) noexcept                { return _mm256_loadu_ps (p); }
        static void store (float* p, Vector v) noexcept             { _mm256_storeu_ps (p, v); }
        static Vector broadcast (float x) noexcept                  { return _mm256_set1_ps (x); }
        static Vector add (Vector a, Vector b) noexcept             { return _mm256_add_ps (a, b); }
        static Vector sub (Vector a, Vector b) noexcept             { return _mm256_sub_ps (a, b); }
        static Vector mul (Vector a, Vector b) noexcept             { return _mm256_mul_ps (a, b); }
    };
   #endif

   #if defined (__AVX512F__)
    // Each load or store covers 16 floats, so a loop over 40 floats takes two whole vectors and
    // leaves 8 for a narrower step.
    struct Avx512Ops
    {
        using Vector = __m512;
        static constexpr int size = 16;

        static Vector load (const float* p) noexcept                { return _mm512_loadu_ps (p); }
        static void store (float* p, Vector v) noexcept             { _mm512_storeu_ps (p, v); }
        static Vector broadcast (float x) noexcept                  { return _mm512_set1_ps (x); }
        static Vector add (Vector a, Vector b) noexcept             { return _mm512_add_ps (a, b); }
        static Vector sub (Vector a, Vector b) noexcept             { return _mm512_sub_ps (a, b); }
        static Vector mul (Vector a, Vector b) noexcept             { return _mm512_mul_ps (a, b); }
    };
   #endif

   #if defined (__ARM_NEON) && defined (__aarch64__)
    // The 64-bit guard is needed because the vtrn1q and vtrn2q intrinsics and the float64x2_t
    // vectors used below exist on AArch64 only.
    struct NeonOps
    {
        using Vector = float32x4_t;
        static constexpr int size = 4;

        static Vector load (const float* p) noexcept                { return vld1q_f32 (p); }
        static void store (float* p, Vector v) noexcept             { vst1q_f32 (p, v); }
        static Vector broadcast (float x) noexcept                  { return vdupq_n_f32 (x); }
        static Vector zero() noexcept                               { return vdupq_n_f32 (0.0f); }
        static Vector add (Vector a, Vector b) noexcept             { return vaddq_f32 (a, b); }
        static Vector sub (Vector a, Vector b) noexcept             { return vsubq_f32 (a, b); }
        // Kept apart from add(), so each product is rounded before it is summed, as with the other
        // structs; a fused vfmaq_f32 would round once and could change the last bits.
        static Vector mul (Vector a, Vector b) noexcept             { return vmulq_f32 (a, b); }

        // Reverses the two floats inside each 64-bit half, which gives the (x1, x0, x3, x2) of the
        // SSE2 version.
        static Vector swapPairs (Vector x) noexcept                 { return vrev64q_f32 (x); }
        static Vector duplicateEven (Vector h) noexcept             { return vtrn1q_f32 (h, h); }
        static Vector duplicateOdd (Vector h) noexcept              { return vtrn2q_f32 (h, h); }

        static Vector negateEven (Vector x) noexcept
        {
            // Listed in memory order, lane 0 first, the reverse of _mm_set_epi32's arguments; both
            // masks flip lanes 0 and 2.
            const uint32_t signs[] = { 0x80000000u, 0, 0x80000000u, 0 };
            return vreinterpretq_f32_u32 (veorq_u32 (vreinterpretq_u32_f32 (x), vld1q_u32 (signs)));
        }

        static void transpose (Vector& a, Vector& b, Vector& c, Vector& d) noexcept
        {
            // Pairs first, (a0, b0, a2, b2) and so on, then halves of 64 bits.
            const auto ab0 = vreinterpretq_f64_f32 (vtrn1q_f32 (a, b)), ab1 = vreinterpretq_f64_f32 (vtrn2q_f32 (a, b));
            const auto cd0 = vreinterpretq_f64_f32 (vtrn1q_f32 (c, d)), cd1 = vreinterpretq_f64_f32 (vtrn2q_f32 (c, d));

            // The first halves of ab0 and cd0 join into (a0, b0, c0, d0), and their second halves
            // into (a2, b2, c2, d2), which is why c comes from the same pair as a. The four
            // intermediates are complete before a is overwritten.
            a = vreinterpretq_f32_f64 (vtrn1q_f64 (ab0, cd0));
            b = vreinterpretq_f32_f64 (vtrn1q_f64 (ab1, cd1));
            c = vreinterpretq_f32_f64 (vtrn2q_f64 (ab0, cd0));
            d = vreinterpretq_f32_f64 (vtrn2q_f64 (ab1, cd1));
        }
    };
   #endif
}
}
