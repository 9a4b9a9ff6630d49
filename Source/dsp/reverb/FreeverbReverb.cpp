/*
 * Adds reverberation to mono or stereo audio in place: each channel's scaled input feeds eight
 * parallel comb lines, their sum passes through the all-pass lines in series, and the result is
 * mixed with the dry signal. The process methods cut the audio into sub-blocks, write each gain
 * ramp out per sample, and then call the comb and all-pass kernels through function pointers.
 * chooseKernels sets those pointers from the requested vector width and the shortest delay line,
 * so it has to run again whenever either changes. The kernels share the line contents, the line
 * positions and each comb's filter state, and every vector kernel repeats the scalar arithmetic
 * step by step so that results do not depend on the width. setSampleRate lays out the lines in one
 * common storage and must have run before any audio, which the constructor sees to.
 */
#include "FreeverbReverb.h"

#include <algorithm>
#include <cassert>

// Every kernel here must round exactly as the one-sample-at-a-time code does: the
// build compiles this file without floating-point contraction (the AVX-512 kernels are
// built for a target that has fused multiply-add, which contraction would bring in).
#if (defined (__x86_64__) || defined (_M_X64)) && defined (__GNUC__) && ! defined (FREEVERB_REVERB_NO_SIMD)
 #define FREEVERB_REVERB_X86 1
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
 // The attribute lets single functions use wider instructions while the rest of the file keeps to
 // the baseline, so such a function may be reached only after isSupported has confirmed the
 // instruction set.
 #define FREEVERB_REVERB_TARGET_AVX __attribute__ ((target ("avx")))
 #define FREEVERB_REVERB_TARGET_AVX512 __attribute__ ((target ("avx512f")))
#else
 // Without the x86 kernels, isSupported rejects every width but portable, and chooseKernels leaves
 // its portable defaults in place.
 #define FREEVERB_REVERB_X86 0
#endif

namespace chain
{

namespace
{
    using Channel = FreeverbReverb::Channel;
    using Line = FreeverbReverb::Line;
    // The SSE2 kernel splits the combs into two halves of four and the AVX ones give each comb one
    // of eight lanes, so the vector kernels depend on this being eight.
    constexpr int numCombs = FreeverbReverb::numCombs;

    // juce::Reverb's undenormalising: adding and taking away 0.1 flushes a tiny value to zero.
    constexpr float undenormaliser = 0.1f;

    // Moves a line's position on by a whole run. Only an exact landing on the end wraps, so
    // numSamples must not exceed size - position: with size 1116 and position 1112, a step of 4
    // gives 0, but a step of 8 would run past the end unnoticed.
    inline void advance (Line& line, int numSamples) noexcept
    {
        line.position += numSamples;

        if (line.position == line.size)
            line.position = 0;
    }

    //==============================================================================
    /** One sample through the eight combs, one line after the other; returns their sum. */
    inline float combSample (Channel& channel, float input, float damp, float feedbackLevel) noexcept
    {
        // The sum starts at zero and grows in comb order. Float addition depends on its order, so
        // the vector kernels add the combs in the same sequence.
        float sum = 0;

        for (int j = 0; j < numCombs; ++j)
        {
            auto& line = channel.combs[j];
            // The slot is read before it is overwritten below, so a value comes back exactly
            // line.size samples after it was stored.
            const float output = line.data[line.position];

            // A one-pole low-pass inside the feedback loop: with damp 0.2, an output of 1 and a
            // previous state of 0.5, the new state is 0.8 + 0.1 = 0.9. A damp of 0 passes the
            // output through unchanged.
            float last = (output * (1.0f - damp)) + (channel.last[j] * damp);
            // Anything below about 3.7e-9, half the spacing of floats near 0.1, disappears here.
            // Larger small values are rounded as well, so the pair changes ordinary results too
            // and must stay two separate operations, in this order, in every kernel.
            last += undenormaliser;
            last -= undenormaliser;
            channel.last[j] = last;

            float fedBack = input + (last * feedbackLevel);
            fedBack += undenormaliser;
            fedBack -= undenormaliser;
            // The undamped output goes into the sum, while the damped and scaled one goes back
            // into the line together with the new input.
            line.data[line.position] = fedBack;

            if (++line.position == line.size)
                line.position = 0;

            sum += output;
        }

        return sum;
    }

    // Takes one sample through an all-pass with a fixed coefficient of one half. With delayed 0.6
    // and input 0.2 it stores 0.2 + 0.3 = 0.5 and returns 0.6 - 0.2 = 0.4. The returned value uses
    // the input itself, not the stored sum.
    inline float allPassSample (Line& line, float input) noexcept
    {
        const float delayed = line.data[line.position];

        float fedBack = input + (delayed * 0.5f);
        fedBack += undenormaliser;
        fedBack -= undenormaliser;
        line.data[line.position] = fedBack;

        if (++line.position == line.size)
            line.position = 0;

        return delayed - input;
    }

    //==============================================================================
    template <int numChannels>
    void combsPortable (Channel* const* channels, const float* input, const float* damp, const float* feedbackLevel,
                        float* const* sums, int numSamples) noexcept
    {
        // The channels share only input they do not modify, so running one channel to its end
        // before the next gives the same result as alternating between them.
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                sums[c][i] = combSample (*channels[c], input[i], damp[i], feedbackLevel[i]);
    }

    // Overwrites samples with the all-pass output and moves the line's position itself, which is
    // what allPassInRuns expects of its runRest argument.
    void allPassPortable (Line& line, float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = allPassSample (line, samples[i]);
    }

    /** Runs the combs of numChannels channels (which share their input) in whole vectors
        and the samples left over one at a time. Between the ends of lines the vectors
        read and write the lines in place; a vector that crosses the end of a line works
        on copies of its pieces. */
    template <int vectorSize, int numChannels, typename RunVectors>
    void combsInVectors (Channel* const* channels, const float* input, const float* damp, const float* feedbackLevel,
                         float* const* sums, int numSamples, RunVectors&& runVectors) noexcept
    {
        // With vectors of 8, a block of 67 samples gives 64 here and leaves 3 for the scalar loop
        // at the end.
        const auto numVectorSamples = numSamples / vectorSize * vectorSize;
        // For each comb, the place where the kernel reads and writes its samples: either inside
        // the line or in a copy. The kernel need not know which.
        float* lines[(size_t) numChannels][(size_t) numCombs];
        int i = 0;

        while (i < numVectorSamples)
        {
            // The longest stretch in which no line of any channel wraps. All the combs advance
            // together, so the line nearest its end limits the others.
            auto room = numVectorSamples - i;

            for (int c = 0; c < numChannels; ++c)
                for (auto& line : channels[c]->combs)
                    room = std::min (room, line.size - line.position);

            // Rounded down to whole vectors: with vectors of 8, a room of 21 gives a run of 16,
            // and a room of 5 gives 0 and leads to the copying path below.
            const auto run = room / vectorSize * vectorSize;

            if (run > 0)
            {
                for (int c = 0; c < numChannels; ++c)
                    for (int j = 0; j < numCombs; ++j)
                        lines[c][j] = channels[c]->combs[j].data + channels[c]->combs[j].position;

                // The line pointers and the control arrays are already moved on to sample i, but
                // sums still points at the start of the block, hence the separate offset i.
                runVectors (channels, lines, input + i, damp + i, feedbackLevel + i, sums, i, run);

                for (int c = 0; c < numChannels; ++c)
                    for (auto& line : channels[c]->combs)
                        advance (line, run);

                // Since run is a multiple of vectorSize, so is i, and at least one whole vector
                // remains while the loop goes on. A run of 0 therefore means that some line is
                // about to wrap, not that the samples are used up.
                i += run;
                continue;
            }

            // Only the lines that wrap inside this vector work on copies.
            alignas (32) float copies[(size_t) numChannels][(size_t) numCombs][(size_t) vectorSize];

            for (int c = 0; c < numChannels; ++c)
            {
                for (int j = 0; j < numCombs; ++j)
                {
                    const auto& line = channels[c]->combs[j];

                    // A vector that ends exactly at the end of the line still fits and needs no
                    // copy.
                    if (line.position + vectorSize <= line.size)
                    {
                        lines[c][j] = line.data + line.position;
                        continue;
                    }

                    // Gathers the samples across the wrap: with size 1116, position 1112 and
                    // vectors of 8 it takes slots 1112 to 1115 and then 0 to 3. The line must hold
                    // at least vectorSize samples, or one slot would be copied twice and its
                    // feedback lost.
                    for (int t = 0, p = line.position; t < vectorSize; ++t, p = (p + 1 == line.size ? 0 : p + 1))
                        copies[c][j][t] = line.data[p];

                    lines[c][j] = copies[c][j];
                }
            }

            // Exactly one vector is run here. After it the line that wrapped has a fresh stretch
            // ahead, so the loop can return to long runs in place.
            runVectors (channels, lines, input + i, damp + i, feedbackLevel + i, sums, i, vectorSize);

            for (int c = 0; c < numChannels; ++c)
            {
                for (int j = 0; j < numCombs; ++j)
                {
                    auto& line = channels[c]->combs[j];

                    // The pointer tells the two cases apart. The positions have not moved since
                    // the copies were made, so both branches still start from the old one.
                    if (lines[c][j] != copies[c][j])
                    {
                        // The fit test above ensured position + vectorSize <= size, so the exact
                        // comparison in advance catches the wrap.
                        advance (line, vectorSize);
                        continue;
                    }

                    for (int t = 0; t < vectorSize; ++t)
                    {
                        // Puts the new values back into the slots they were gathered from, in the
                        // same order, and leaves the position just past the last of them.
                        line.data[line.position] = copies[c][j][t];

                        if (++line.position == line.size)
                            line.position = 0;
                    }
                }
            }

            i += vectorSize;
        }

        // Fewer than vectorSize samples are left. combSample carries on from the state and
        // positions the vectors left behind, so they must have been written back by now.
        for (; i < numSamples; ++i)
            for (int c = 0; c < numChannels; ++c)
                sums[c][i] = combSample (*channels[c], input[i], damp[i], feedbackLevel[i]);
    }

    /** Runs an all-pass in vectors of consecutive samples between the wraps of its line,
        and what is left before a wrap or the end (fewer samples than a vector) with
        runRest (allPassPortable, or a partial vector), which advances the line itself. */
    template <int vectorSize, typename RunVectors, typename RunRest>
    void allPassInRuns (Line& line, float* samples, int numSamples, RunVectors&& runVectors, RunRest&& runRest) noexcept
    {
        int i = 0;

        while (i < numSamples)
        {
            // Position is always below size, so piece is at least 1 and every pass of the loop
            // makes progress.
            const auto piece = std::min (line.size - line.position, numSamples - i);
            const auto run = piece / vectorSize * vectorSize;

            if (run > 0)
            {
                // The run stays within the stretch before the wrap, so it touches each slot of the
                // line once and nothing it stores is read again in the same run.
                runVectors (line.data + line.position, samples + i, run);
                advance (line, run);
                i += run;
            }

            if (piece > run)
            {
                // For a line of 441 at position 430, with 64 samples and vectors of 8, the first
                // piece is 11: a run of 8 and a rest of 3. The line is then at 0, and the second
                // piece of 53 splits into 48 and 5.
                runRest (line, samples + i, piece - run);
                i += piece - run;
            }
        }
    }


   #if FREEVERB_REVERB_X86
    //==============================================================================
    // SSE2: each half of the combs in the four lanes of a register, four samples at a time.
    inline void transpose4 (__m128& a, __m128& b, __m128& c, __m128& d) noexcept
    {
        // The transpose is its own inverse: it turns one register per comb into one register per
        // sample, and applied again it turns them back.
        _MM_TRANSPOSE4_PS (a, b, c, d);
    }

    // The chains of the channels and halves run interleaved, so that their latencies overlap.
    template <int numChannels>
    void combVectorsSse2 (Channel* const* channels, float* const (*lines)[numCombs], const float* input, const float* damp,
                          const float* feedbackLevel, float* const* sums, int offset, int numSamples) noexcept
    {
        const auto one = _mm_set1_ps (1.0f), tiny = _mm_set1_ps (undenormaliser);
        __m128 last[(size_t) numChannels][2];

        for (int c = 0; c < numChannels; ++c)
        {
            // The filter states stay in registers for the whole run and reach the channel only at
            // the end, so channel.last is out of date in between.
            last[c][0] = _mm_loadu_ps (channels[c]->last);
            last[c][1] = _mm_loadu_ps (channels[c]->last + 4);
        }

        // Steps by whole vectors only, so numSamples must be a multiple of 4; combsInVectors
        // passes nothing else.
        for (int i = 0; i < numSamples; i += 4)
        {
            __m128 v[(size_t) numChannels][(size_t) numCombs];

            for (int c = 0; c < numChannels; ++c)
            {
                for (int j = 0; j < numCombs; ++j)
                    v[c][j] = _mm_loadu_ps (lines[c][j] + i);

                // The comb outputs, summed along time in the comb order.
                auto total = _mm_setzero_ps();

                // This has to come before the transpose, while each register still holds
                // consecutive samples of one comb.
                for (int j = 0; j < numCombs; ++j)
                    total = _mm_add_ps (total, v[c][j]);

                _mm_storeu_ps (sums[c] + offset + i, total);

                transpose4 (v[c][0], v[c][1], v[c][2], v[c][3]);   // v[c][4 * half + k]: sample i + k of four combs
                transpose4 (v[c][4], v[c][5], v[c][6], v[c][7]);
            }

            // Within a comb, each sample's filter state depends on the one before, so time has to
            // go step by step. The parallel work is across the combs, which do not depend on each
            // other.
            for (int k = 0; k < 4; ++k)
            {
                const auto d = _mm_set1_ps (damp[i + k]);
                const auto keep = _mm_sub_ps (one, d);
                const auto in = _mm_set1_ps (input[i + k]);
                const auto feedbackK = _mm_set1_ps (feedbackLevel[i + k]);

                for (int c = 0; c < numChannels; ++c)
                {
                    for (int half = 0; half < 2; ++half)
                    {
                        // For half 1 and k 2 this is v[c][6], sample i + 2 of combs 4 to 7. It is
                        // a reference: the delayed value is read from it and then replaced by the
                        // value to feed back.
                        auto& x = v[c][4 * half + k];
                        auto l = _mm_add_ps (_mm_mul_ps (x, keep), _mm_mul_ps (last[c][half], d));
                        l = _mm_sub_ps (_mm_add_ps (l, tiny), tiny);
                        last[c][half] = l;

                        const auto f = _mm_add_ps (in, _mm_mul_ps (l, feedbackK));
                        x = _mm_sub_ps (_mm_add_ps (f, tiny), tiny);
                    }
                }
            }

            for (int c = 0; c < numChannels; ++c)
            {
                // Back to one register per comb, so that each can be stored as four consecutive
                // samples of its own line.
                transpose4 (v[c][0], v[c][1], v[c][2], v[c][3]);
                transpose4 (v[c][4], v[c][5], v[c][6], v[c][7]);

                // Stores to the address the samples were loaded from, which may be a copy that
                // combsInVectors writes back afterwards.
                for (int j = 0; j < numCombs; ++j)
                    _mm_storeu_ps (lines[c][j] + i, v[c][j]);
            }
        }

        // The next run, or combSample for the leftover samples, picks up the filter states from
        // here.
        for (int c = 0; c < numChannels; ++c)
        {
            _mm_storeu_ps (channels[c]->last, last[c][0]);
            _mm_storeu_ps (channels[c]->last + 4, last[c][1]);
        }
    }

    // The all-pass can work on consecutive samples at once because what it stores is not read
    // again until the line has gone round. The four slots must therefore be distinct, and
    // numSamples a multiple of 4.
    void allPassVectorsSse2 (float* line, float* samples, int numSamples) noexcept
    {
        const auto half = _mm_set1_ps (0.5f), tiny = _mm_set1_ps (undenormaliser);

        for (int i = 0; i < numSamples; i += 4)
        {
            // Both loads come before the stores, since line and samples are each overwritten in
            // place.
            const auto delayed = _mm_loadu_ps (line + i);
            const auto input = _mm_loadu_ps (samples + i);
            const auto fedBack = _mm_add_ps (input, _mm_mul_ps (delayed, half));
            _mm_storeu_ps (line + i, _mm_sub_ps (_mm_add_ps (fedBack, tiny), tiny));
            _mm_storeu_ps (samples + i, _mm_sub_ps (delayed, input));
        }
    }

    template <int numChannels>
    void combsSse2 (Channel* const* channels, const float* input, const float* damp, const float* feedbackLevel,
                    float* const* sums, int numSamples) noexcept
    {
        combsInVectors<4, numChannels> (channels, input, damp, feedbackLevel, sums, numSamples, combVectorsSse2<numChannels>);
    }

    void allPassSse2 (Line& line, float* samples, int numSamples) noexcept
    {
        // At most three samples before a wrap or the end go through the scalar all-pass.
        allPassInRuns<4> (line, samples, numSamples, allPassVectorsSse2, allPassPortable);
    }

    //==============================================================================
    // AVX: the eight combs in the eight lanes of a register, eight samples at a time.
    FREEVERB_REVERB_TARGET_AVX inline void transpose8 (__m256* r) noexcept
    {
        // These unpacks work within each 128-bit lane. With a to h for r[0] to r[7], t0 holds a0
        // b0 a1 b1 | a4 b4 a5 b5.
        const auto t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
        const auto t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
        const auto t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
        const auto t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);

        // The mask 0x44 joins the low pairs of both operands and 0xee the high pairs, so u0
        // becomes a0 b0 c0 d0 | a4 b4 c4 d4 and u4 the same for e to h.
        const auto u0 = _mm256_shuffle_ps (t0, t2, 0x44), u1 = _mm256_shuffle_ps (t0, t2, 0xee);
        const auto u2 = _mm256_shuffle_ps (t1, t3, 0x44), u3 = _mm256_shuffle_ps (t1, t3, 0xee);
        const auto u4 = _mm256_shuffle_ps (t4, t6, 0x44), u5 = _mm256_shuffle_ps (t4, t6, 0xee);
        const auto u6 = _mm256_shuffle_ps (t5, t7, 0x44), u7 = _mm256_shuffle_ps (t5, t7, 0xee);

        // 0x20 joins the lower 128-bit lanes and 0x31 the upper ones: r[0] becomes a0 to h0, and
        // r[4] becomes a4 to h4.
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
    FREEVERB_REVERB_TARGET_AVX void combVectorsAvx (Channel* const* channels, float* const (*lines)[numCombs], const float* input,
                                                    const float* damp, const float* feedbackLevel, float* const* sums,
                                                    int offset, int numSamples) noexcept
    {
        const auto one = _mm256_set1_ps (1.0f), tiny = _mm256_set1_ps (undenormaliser);
        __m256 last[(size_t) numChannels];

        // One register holds the states of all eight combs, so the split into halves that SSE2
        // needs falls away.
        for (int c = 0; c < numChannels; ++c)
            last[c] = _mm256_loadu_ps (channels[c]->last);

        for (int i = 0; i < numSamples; i += 8)
        {
            __m256 v[(size_t) numChannels][(size_t) numCombs];

            for (int c = 0; c < numChannels; ++c)
            {
                for (int j = 0; j < numCombs; ++j)
                    v[c][j] = _mm256_loadu_ps (lines[c][j] + i);

                // The comb outputs, summed along time in the comb order.
                auto total = _mm256_setzero_ps();

                // Added from zero in comb order, so each lane goes through the same roundings as
                // the sum in combSample.
                for (int j = 0; j < numCombs; ++j)
                    total = _mm256_add_ps (total, v[c][j]);

                _mm256_storeu_ps (sums[c] + offset + i, total);

                transpose8 (v[c]);   // v[c][k]: sample i + k of every comb
            }

            for (int k = 0; k < 8; ++k)
            {
                const auto d = _mm256_set1_ps (damp[i + k]);
                const auto keep = _mm256_sub_ps (one, d);
                const auto in = _mm256_set1_ps (input[i + k]);
                const auto feedbackK = _mm256_set1_ps (feedbackLevel[i + k]);

                for (int c = 0; c < numChannels; ++c)
                {
                    // Product and sum are rounded separately, as in the scalar code. A fused
                    // multiply-add would round once and give different low bits.
                    auto l = _mm256_add_ps (_mm256_mul_ps (v[c][k], keep), _mm256_mul_ps (last[c], d));
                    // The feedback below uses the state after this rounding step, as combSample
                    // does.
                    last[c] = _mm256_sub_ps (_mm256_add_ps (l, tiny), tiny);

                    const auto f = _mm256_add_ps (in, _mm256_mul_ps (last[c], feedbackK));
                    v[c][k] = _mm256_sub_ps (_mm256_add_ps (f, tiny), tiny);
                }
            }

            for (int c = 0; c < numChannels; ++c)
            {
                // The second transpose undoes the first, so each register again belongs to one
                // line.
                transpose8 (v[c]);

                for (int j = 0; j < numCombs; ++j)
                    _mm256_storeu_ps (lines[c][j] + i, v[c][j]);
            }
        }

        for (int c = 0; c < numChannels; ++c)
            _mm256_storeu_ps (channels[c]->last, last[c]);
    }

    // Eight consecutive slots are loaded before any of them is stored, which matches the scalar
    // order only while the line holds at least eight samples.
    FREEVERB_REVERB_TARGET_AVX void allPassVectorsAvx (float* line, float* samples, int numSamples) noexcept
    {
        const auto half = _mm256_set1_ps (0.5f), tiny = _mm256_set1_ps (undenormaliser);

        for (int i = 0; i < numSamples; i += 8)
        {
            const auto delayed = _mm256_loadu_ps (line + i);
            const auto input = _mm256_loadu_ps (samples + i);
            const auto fedBack = _mm256_add_ps (input, _mm256_mul_ps (delayed, half));
            _mm256_storeu_ps (line + i, _mm256_sub_ps (_mm256_add_ps (fedBack, tiny), tiny));
            _mm256_storeu_ps (samples + i, _mm256_sub_ps (delayed, input));
        }
    }

    template <int numChannels>
    FREEVERB_REVERB_TARGET_AVX void combsAvx (Channel* const* channels, const float* input, const float* damp,
                                              const float* feedbackLevel, float* const* sums, int numSamples) noexcept
    {
        combsInVectors<8, numChannels> (channels, input, damp, feedbackLevel, sums, numSamples, combVectorsAvx<numChannels>);
    }

    FREEVERB_REVERB_TARGET_AVX void allPassAvx (Line& line, float* samples, int numSamples) noexcept
    {
        // Up to seven samples before a wrap or the end are left to the scalar version.
        allPassInRuns<8> (line, samples, numSamples, allPassVectorsAvx, allPassPortable);
    }

    //==============================================================================
    // AVX-512: both channels' eight combs in the sixteen lanes of one register, the left
    // channel's in the lower half, eight samples at a time; the all-passes sixteen
    // samples at a time.
    FREEVERB_REVERB_TARGET_AVX512 inline __m512 joinHalves (__m256 lower, __m256 upper) noexcept
    {
        // The casts to double only relabel the bits. They are there because AVX-512F can insert
        // 256 bits as four doubles, while the form for eight floats belongs to a further
        // extension. The upper half is undefined after the widening cast until the insert fills
        // it.
        return _mm512_castpd_ps (_mm512_insertf64x4 (_mm512_castps_pd (_mm512_castps256_ps512 (lower)),
                                                     _mm256_castps_pd (upper), 1));
    }

    FREEVERB_REVERB_TARGET_AVX512 inline __m256 lowerHalf (__m512 v) noexcept
    {
        return _mm512_castps512_ps256 (v);
    }

    FREEVERB_REVERB_TARGET_AVX512 inline __m256 upperHalf (__m512 v) noexcept
    {
        // Goes through doubles for the same reason as joinHalves; no value is converted.
        return _mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (v), 1));
    }

    /** transpose8 in each half of the registers. */
    FREEVERB_REVERB_TARGET_AVX512 inline void transpose8InHalves (__m512* r) noexcept
    {
        // The 128-bit lanes (a0, b0 | a2, b2) and (a1, b1 | a3, b3) of two registers a and b.
        const auto firstLanes  = _mm512_setr_epi32 (0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27);
        // Indices 0 to 15 pick from the first operand of the permute and 16 to 31 from the second.
        // firstLanes takes 128-bit lanes 0 and 2 of each, and secondLanes takes lanes 1 and 3.
        const auto secondLanes = _mm512_setr_epi32 (4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14, 15, 28, 29, 30, 31);

        // Unpack and shuffle stay within 128-bit lanes, so the two channels never mix in these
        // stages.
        const auto t0 = _mm512_unpacklo_ps (r[0], r[1]), t1 = _mm512_unpackhi_ps (r[0], r[1]);
        const auto t2 = _mm512_unpacklo_ps (r[2], r[3]), t3 = _mm512_unpackhi_ps (r[2], r[3]);
        const auto t4 = _mm512_unpacklo_ps (r[4], r[5]), t5 = _mm512_unpackhi_ps (r[4], r[5]);
        const auto t6 = _mm512_unpacklo_ps (r[6], r[7]), t7 = _mm512_unpackhi_ps (r[6], r[7]);

        const auto u0 = _mm512_shuffle_ps (t0, t2, 0x44), u1 = _mm512_shuffle_ps (t0, t2, 0xee);
        const auto u2 = _mm512_shuffle_ps (t1, t3, 0x44), u3 = _mm512_shuffle_ps (t1, t3, 0xee);
        const auto u4 = _mm512_shuffle_ps (t4, t6, 0x44), u5 = _mm512_shuffle_ps (t4, t6, 0xee);
        const auto u6 = _mm512_shuffle_ps (t5, t7, 0x44), u7 = _mm512_shuffle_ps (t5, t7, 0xee);

        // r[0] ends up as sample 0 of the first channel's eight combs, followed by sample 0 of the
        // second channel's.
        r[0] = _mm512_permutex2var_ps (u0, firstLanes, u4);
        r[1] = _mm512_permutex2var_ps (u1, firstLanes, u5);
        r[2] = _mm512_permutex2var_ps (u2, firstLanes, u6);
        r[3] = _mm512_permutex2var_ps (u3, firstLanes, u7);
        // The same with the other lanes, which gives samples 4 to 7.
        r[4] = _mm512_permutex2var_ps (u0, secondLanes, u4);
        r[5] = _mm512_permutex2var_ps (u1, secondLanes, u5);
        r[6] = _mm512_permutex2var_ps (u2, secondLanes, u6);
        r[7] = _mm512_permutex2var_ps (u3, secondLanes, u7);
    }

    // The AVX kernel's operations, lane for lane, with the two channels in one register:
    // half the instructions for the same recursion.
    FREEVERB_REVERB_TARGET_AVX512 void stereoCombVectorsAvx512 (Channel* const* channels, float* const (*lines)[numCombs],
                                                                const float* input, const float* damp,
                                                                const float* feedbackLevel, float* const* sums,
                                                                int offset, int numSamples) noexcept
    {
        const auto one = _mm512_set1_ps (1.0f), tiny = _mm512_set1_ps (undenormaliser);
        // Channel 0 takes the lower eight lanes here, and every later load, store and split keeps
        // to that order.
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

            // Each half of the total is the finished comb sum of one channel for eight consecutive
            // samples.
            _mm256_storeu_ps (sums[0] + offset + i, lowerHalf (total));
            _mm256_storeu_ps (sums[1] + offset + i, upperHalf (total));

            transpose8InHalves (v);   // v[k]: sample i + k of every comb of both channels

            for (int k = 0; k < 8; ++k)
            {
                const auto d = _mm512_set1_ps (damp[i + k]);
                const auto keep = _mm512_sub_ps (one, d);
                const auto in = _mm512_set1_ps (input[i + k]);
                const auto feedbackK = _mm512_set1_ps (feedbackLevel[i + k]);

                // Both channels share damp, input and feedback, so one broadcast value serves all
                // sixteen lanes.
                auto l = _mm512_add_ps (_mm512_mul_ps (v[k], keep), _mm512_mul_ps (last, d));
                last = _mm512_sub_ps (_mm512_add_ps (l, tiny), tiny);

                const auto f = _mm512_add_ps (in, _mm512_mul_ps (last, feedbackK));
                v[k] = _mm512_sub_ps (_mm512_add_ps (f, tiny), tiny);
            }

            transpose8InHalves (v);

            for (int j = 0; j < numCombs; ++j)
            {
                // The two channels' lines lie at unrelated addresses, so each register has to be
                // split for storing.
                _mm256_storeu_ps (lines[0][j] + i, lowerHalf (v[j]));
                _mm256_storeu_ps (lines[1][j] + i, upperHalf (v[j]));
            }
        }

        _mm256_storeu_ps (channels[0]->last, lowerHalf (last));
        _mm256_storeu_ps (channels[1]->last, upperHalf (last));
    }

    // numSamples must be a multiple of 16 and must not reach past the end of the line; shorter
    // pieces go to allPassPartialVectorAvx512.
    FREEVERB_REVERB_TARGET_AVX512 void allPassVectorsAvx512 (float* line, float* samples, int numSamples) noexcept
    {
        const auto half = _mm512_set1_ps (0.5f), tiny = _mm512_set1_ps (undenormaliser);

        for (int i = 0; i < numSamples; i += 16)
        {
            const auto delayed = _mm512_loadu_ps (line + i);
            const auto input = _mm512_loadu_ps (samples + i);
            const auto fedBack = _mm512_add_ps (input, _mm512_mul_ps (delayed, half));
            _mm512_storeu_ps (line + i, _mm512_sub_ps (_mm512_add_ps (fedBack, tiny), tiny));
            _mm512_storeu_ps (samples + i, _mm512_sub_ps (delayed, input));
        }
    }

    FREEVERB_REVERB_TARGET_AVX512 void stereoCombsAvx512 (Channel* const* channels, const float* input, const float* damp,
                                                          const float* feedbackLevel, float* const* sums, int numSamples) noexcept
    {
        // The vector size is 8, not 16: the sixteen lanes hold two channels of eight combs, and
        // time still goes in blocks of eight samples.
        combsInVectors<8, 2> (channels, input, damp, feedbackLevel, sums, numSamples, stereoCombVectorsAvx512);
    }

    /** The all-pass on fewer than sixteen consecutive samples, in the lanes of one vector
        whose other lanes are neither read nor written. */
    FREEVERB_REVERB_TARGET_AVX512 void allPassPartialVectorAvx512 (float* line, float* samples, int numSamples) noexcept
    {
        const auto half = _mm512_set1_ps (0.5f), tiny = _mm512_set1_ps (undenormaliser);
        // One bit for each lane in use: 5 samples give (1 << 5) - 1 = 31, lanes 0 to 4.
        const auto lanes = (__mmask16) ((1u << numSamples) - 1u);

        // Lanes outside the mask load as zero without touching memory, so the vector may extend
        // past the end of the line or of the samples.
        const auto delayed = _mm512_maskz_loadu_ps (lanes, line);
        const auto input = _mm512_maskz_loadu_ps (lanes, samples);
        const auto fedBack = _mm512_add_ps (input, _mm512_mul_ps (delayed, half));
        _mm512_mask_storeu_ps (line, lanes, _mm512_sub_ps (_mm512_add_ps (fedBack, tiny), tiny));
        _mm512_mask_storeu_ps (samples, lanes, _mm512_sub_ps (delayed, input));
    }

    // What is left before a wrap or the end in one partial vector, not sample by sample.
    FREEVERB_REVERB_TARGET_AVX512 void allPassAvx512 (Line& line, float* samples, int numSamples) noexcept
    {
        allPassInRuns<16> (line, samples, numSamples, allPassVectorsAvx512,
                           [] (Line& rest, float* restSamples, int numRest) noexcept
                           {
                               // The partial kernel sees only a bare pointer and cannot move the
                               // line, so the position is advanced here. The piece never crosses
                               // the end, which is what advance requires.
                               allPassPartialVectorAvx512 (rest.data + rest.position, restSamples, numRest);
                               advance (rest, numRest);
                           });
    }
   #endif
}

//==============================================================================
bool FreeverbReverb::isSupported (VectorWidth vectorWidth) noexcept
{
    switch (vectorWidth)
    {
        case VectorWidth::portable:
            return true;

       #if FREEVERB_REVERB_X86
        case VectorWidth::sse2:
            // SSE2 belongs to the x86-64 baseline, so no check at run time is needed.
            return true;

        case VectorWidth::avx:
            // Makes the query below valid even when this is called very early, for example from
            // the constructor of a static object.
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx");

        case VectorWidth::avx512:
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx512f");
       #endif

        // Also takes the vector widths when their cases above are compiled out.
        default:
            return false;
    }
}

FreeverbReverb::VectorWidth FreeverbReverb::getBestVectorWidth() noexcept
{
    // Ordered from widest to narrowest, so the first supported candidate is the best one.
    for (auto candidate : { VectorWidth::avx512, VectorWidth::avx, VectorWidth::sse2 })
        if (isSupported (candidate))
            return candidate;

    return VectorWidth::portable;
}

FreeverbReverb::FreeverbReverb()
{
    // This choice is provisional. setSampleRate comes last because it gives the lines their
    // lengths and storage and then chooses the kernels again.
    setVectorWidth (getBestVectorWidth());
    setParameters (Parameters());
    setSampleRate (44100.0);
}

// Keeps the requested width even if chooseKernels has to settle for a narrower one, so that a
// later, higher sample rate can bring the wide kernels back. The caller must have checked
// isSupported.
void FreeverbReverb::setVectorWidth (VectorWidth newWidth) noexcept
{
    assert (isSupported (newWidth));
    width = newWidth;
    chooseKernels();
}

void FreeverbReverb::chooseKernels() noexcept
{
    // A vector's samples must lie at distinct places of every line: at rates so low that
    // a line is shorter than a vector, narrower vectors take over (one sample at a time
    // for lines shorter than four samples).
    auto shortestLine = channels[0].combs[0].size;

    // Both channels and both kinds of line count, since one set of kernels serves them all. At
    // 44100 Hz the shortest is the first channel's last all-pass, with 225 samples.
    for (auto& channel : channels)
    {
        for (auto& line : channel.combs)
            shortestLine = std::min (shortestLine, line.size);

        for (auto& line : channel.allPasses)
            shortestLine = std::min (shortestLine, line.size);
    }

    auto usable = width;

    // The enumerator's value is compared directly with a line length in samples. At a rate of 700,
    // for instance, the shortest line has 700 * 225 / 44100 = 3 samples, and the loop goes all the
    // way down to portable.
    while (usable != VectorWidth::portable && shortestLine < (int) usable)
        usable = usable == VectorWidth::avx512 ? VectorWidth::avx
               : usable == VectorWidth::avx    ? VectorWidth::sse2
                                               : VectorWidth::portable;

    // Set first, so that the pointers are valid whichever branch below applies, or none.
    runMonoCombs = combsPortable<1>;
    runStereoCombs = combsPortable<2>;
    runAllPass = allPassPortable;

   #if FREEVERB_REVERB_X86
    if (usable == VectorWidth::avx512)
    {
        // One channel has only eight combs, which fill an AVX register; the AVX-512 comb kernel
        // needs two channels to fill its lanes.
        runMonoCombs = combsAvx<1>;
        runStereoCombs = stereoCombsAvx512;
        runAllPass = allPassAvx512;
    }
    else if (usable == VectorWidth::avx)
    {
        runMonoCombs = combsAvx<1>;
        runStereoCombs = combsAvx<2>;
        runAllPass = allPassAvx;
    }
    else if (usable == VectorWidth::sse2)
    {
        runMonoCombs = combsSse2<1>;
        runStereoCombs = combsSse2<2>;
        runAllPass = allPassSse2;
    }
   #endif
}

void FreeverbReverb::setParameters (const Parameters& newParams) noexcept
{
    // The two wet gains always add up to wet. With wet 1 and a width of 0.5 they are 0.75 and
    // 0.25; a width of 1 sends each side's reverb to its own output only, and a width of 0 sends
    // both sides equally to both.
    const float wet = newParams.wetLevel * 3.0f;

    dryGain .setTarget (newParams.dryLevel * 2.0f);
    wetGain1.setTarget (0.5f * wet * (1.0f + newParams.width));
    wetGain2.setTarget (0.5f * wet * (1.0f - newParams.width));

    const bool frozen = isFrozen (newParams.freezeMode);
    // Unlike the other values this one takes effect at once, without a ramp. When frozen it is
    // zero, so nothing new enters the combs.
    inputGain = frozen ? 0.0f : 0.015f;

    // With no damping and a feedback of 1, the frozen combs recirculate their content without
    // decay, apart from rounding.
    damping .setTarget (frozen ? 0.0f : newParams.damping * dampScale);
    feedback.setTarget (frozen ? 1.0f : newParams.roomSize * roomScale + roomOffset);
}

// Sizes all delay lines for the rate, clears them and restarts the ramps. It may allocate, so it
// belongs in preparation and must not overlap with processing.
void FreeverbReverb::setSampleRate (double sampleRate)
{
    assert (sampleRate > 0);

    static constexpr int combTunings[]    = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44100 Hz
    static constexpr int allPassTunings[] = { 556, 441, 341, 225 };
    constexpr int stereoSpread = 23;

    const auto rate = (int) sampleRate;
    // Integer arithmetic, rounding down: a tuning of 1116 at 48000 Hz gives 1214. The minimum of 1
    // keeps position 0 valid and the wrap test working at very low rates.
    const auto sizeAt = [rate] (int tuning) { return std::max (1, (rate * tuning) / 44100); };

    // A line whose length changes starts again from its beginning; all of them are cleared.
    size_t total = 0;

    for (int c = 0; c < numChannels; ++c)
    {
        // Only the second channel's lines are longer, 1139 instead of 1116 for the first comb at
        // 44100 Hz. As both channels receive the same input, this difference is what makes their
        // reverbs differ.
        const auto spread = c * stereoSpread;
        auto& channel = channels[c];

        const auto resize = [&total] (Line& line, int newSize)
        {
            // An old position could lie beyond a shortened line, where the equality test for the
            // wrap would never catch it.
            if (newSize != line.size)
                line.position = 0;

            line.size = newSize;
            total += (size_t) newSize;
        };

        for (int j = 0; j < numCombs; ++j)
            resize (channel.combs[j], sizeAt (combTunings[j] + spread));

        for (int j = 0; j < numAllPasses; ++j)
            resize (channel.allPasses[j], sizeAt (allPassTunings[j] + spread));
    }

    // The total must be known before any pointer is handed out, because assign may move the
    // storage. This is why the sizes are set in a first pass and the pointers in a second.
    storage.assign (total, 0.0f);
    auto* next = storage.data();

    for (auto& channel : channels)
    {
        for (auto& line : channel.combs)
        {
            // A line does not own its samples but points into storage, so whatever resizes storage
            // has to hand out these pointers again.
            line.data = next;
            next += line.size;
        }

        for (auto& line : channel.allPasses)
        {
            line.data = next;
            next += line.size;
        }

        std::fill (std::begin (channel.last), std::end (channel.last), 0.0f);
    }

    // The line lengths have changed, so the widest usable vectors may have changed too.
    chooseKernels();

    constexpr double smoothingSeconds = 0.01;

    // The smoothing time is given in seconds, so the ramps need the new rate: 0.01 s is 441
    // samples at 44100 Hz.
    for (auto* ramp : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        ramp->reset (sampleRate, smoothingSeconds);
}

// Silences the reverb tail without allocating. Positions can stay where they are, since in a line
// full of zeros every starting point is equivalent. The gain ramps are left alone.
void FreeverbReverb::reset() noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);

    for (auto& channel : channels)
        std::fill (std::begin (channel.last), std::end (channel.last), 0.0f);
}

//==============================================================================
void FreeverbReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    assert (left != nullptr && right != nullptr);

    // The scratch arrays are filled for one sub-block at a time, so a call may be of any length.
    // The last sub-block may be shorter, and a numSamples of zero does nothing.
    for (int start = 0; start < numSamples; start += subBlockSize)
    {
        const auto n = std::min (subBlockSize, numSamples - start);
        auto* l = left + start;
        auto* r = right + start;

        // Both channels' combs are fed the sum of left and right; the stereo image of the reverb
        // comes from the differing line lengths.
        for (int i = 0; i < n; ++i)
            inputs[i] = (l[i] + r[i]) * inputGain;

        // The ramps are written out per sample before the kernels run, so the kernels read plain
        // arrays and a moving parameter takes the same path as a steady one.
        damping.fill (damps, n);
        feedback.fill (feedbacks, n);
        dryGain.fill (dries, n);
        wetGain1.fill (wets1, n);
        wetGain2.fill (wets2, n);

        Channel* const both[] = { &channels[0], &channels[1] };
        float* const outputs[] = { sums[0], sums[1] };
        // Overwrites sums with the comb output, so nothing needs clearing between sub-blocks.
        runStereoCombs (both, inputs, damps, feedbacks, outputs, n);

        // The all-passes run in series, each working in place on the output of the one before, so
        // their order has to stay as it is.
        for (int c = 0; c < numChannels; ++c)
            for (auto& line : channels[c].allPasses)
                runAllPass (line, sums[c], n);

        const auto* outL = sums[0];
        const auto* outR = sums[1];

        for (int i = 0; i < n; ++i)
        {
            const float dry = dries[i], wet1 = wets1[i], wet2 = wets2[i];
            // l[i] and r[i] still hold the dry input here; the mix is stored only after both sides
            // are computed. With outL 0.4, outR 0.2, wets of 0.75 and 0.25, a dry gain of 0.8 and
            // l[i] of 1, the left side is 0.3 + 0.05 + 0.8 = 1.15.
            const float newLeft  = outL[i] * wet1 + outR[i] * wet2 + l[i] * dry;
            const float newRight = outR[i] * wet1 + outL[i] * wet2 + r[i] * dry;
            l[i] = newLeft;
            r[i] = newRight;
        }
    }
}

// Uses the first channel's lines alone. The second channel keeps its contents and positions, so a
// later stereo call continues from whatever it held.
void FreeverbReverb::processMono (float* samples, int numSamples) noexcept
{
    assert (samples != nullptr);

    for (int start = 0; start < numSamples; start += subBlockSize)
    {
        const auto n = std::min (subBlockSize, numSamples - start);
        auto* s = samples + start;

        for (int i = 0; i < n; ++i)
            inputs[i] = s[i] * inputGain;

        // The mono path never moves the second wet gain.
        damping.fill (damps, n);
        feedback.fill (feedbacks, n);
        dryGain.fill (dries, n);
        wetGain1.fill (wets1, n);

        // The mono kernels look only at index 0, so arrays of one element are enough.
        Channel* const first[] = { &channels[0] };
        float* const output[] = { sums[0] };
        runMonoCombs (first, inputs, damps, feedbacks, output, n);

        for (auto& line : channels[0].allPasses)
            runAllPass (line, sums[0], n);

        // s[i] is still the dry input when it is read, and is replaced by the mix in the same
        // statement.
        for (int i = 0; i < n; ++i)
            s[i] = sums[0][i] * wets1[i] + s[i] * dries[i];
    }
}

} // namespace chain
