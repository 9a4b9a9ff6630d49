#pragma once

#include "ReverbKernels.h"

#include <cstddef>

// What the reverb's kernels share: the one-sample steps they all come back to, the
// walks along the delay lines that hand runs of samples to the vectors, and the
// kernels written once for every register width over a table of operations
// (VectorOps.h). Every kernel must round exactly as the one-sample code does: our
// sources are compiled without floating-point contraction. Internal linkage, so that
// no copy compiled for one instruction set can stand in for another's.
namespace reverb
{
namespace
{
    inline int smaller (int a, int b) noexcept    { return b < a ? b : a; }

    // juce::Reverb's undenormalising: adding and taking away 0.1 flushes a tiny value to
    // zero. JUCE does it on Intel processors only (elsewhere its macro is empty), and so do
    // these kernels, which give juce::Reverb's bits on every architecture.
   #if defined (__x86_64__) || defined (__i386__) || defined (_M_X64) || defined (_M_IX86)
    constexpr bool undenormalises = true;
   #else
    constexpr bool undenormalises = false;
   #endif

    constexpr float undenormaliser = 0.1f;

    inline float undenormalise (float x) noexcept
    {
        if constexpr (undenormalises)
        {
            x += undenormaliser;
            x -= undenormaliser;
        }

        return x;
    }

    template <typename Ops>
    typename Ops::Vector undenormalise (typename Ops::Vector x) noexcept
    {
        if constexpr (undenormalises)
        {
            const auto tiny = Ops::broadcast (undenormaliser);
            return Ops::sub (Ops::add (x, tiny), tiny);
        }
        else
        {
            return x;
        }
    }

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
        float sum = 0;

        for (int j = 0; j < numCombs; ++j)
        {
            auto& line = channel.combs[j];
            const float output = line.data[line.position];

            float last = (output * (1.0f - damp)) + (channel.last[j] * damp);
            last = undenormalise (last);
            channel.last[j] = last;

            float fedBack = input + (last * feedbackLevel);
            fedBack = undenormalise (fedBack);
            line.data[line.position] = fedBack;

            if (++line.position == line.size)
                line.position = 0;

            sum += output;
        }

        return sum;
    }

    inline float allPassSample (Line& line, float input) noexcept
    {
        const float delayed = line.data[line.position];

        float fedBack = input + (delayed * 0.5f);
        fedBack = undenormalise (fedBack);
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
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                sums[c][i] = combSample (*channels[c], input[i], damp[i], feedbackLevel[i]);
    }

    inline void allPassPortable (Line& line, float* samples, int numSamples) noexcept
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
        const auto numVectorSamples = numSamples / vectorSize * vectorSize;
        float* lines[(size_t) numChannels][(size_t) numCombs];
        int i = 0;

        while (i < numVectorSamples)
        {
            auto room = numVectorSamples - i;

            for (int c = 0; c < numChannels; ++c)
                for (auto& line : channels[c]->combs)
                    room = smaller (room, line.size - line.position);

            const auto run = room / vectorSize * vectorSize;

            if (run > 0)
            {
                for (int c = 0; c < numChannels; ++c)
                    for (int j = 0; j < numCombs; ++j)
                        lines[c][j] = channels[c]->combs[j].data + channels[c]->combs[j].position;

                runVectors (channels, lines, input + i, damp + i, feedbackLevel + i, sums, i, run);

                for (int c = 0; c < numChannels; ++c)
                    for (auto& line : channels[c]->combs)
                        advance (line, run);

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

                    if (line.position + vectorSize <= line.size)
                    {
                        lines[c][j] = line.data + line.position;
                        continue;
                    }

                    for (int t = 0, p = line.position; t < vectorSize; ++t, p = (p + 1 == line.size ? 0 : p + 1))
                        copies[c][j][t] = line.data[p];

                    lines[c][j] = copies[c][j];
                }
            }

            runVectors (channels, lines, input + i, damp + i, feedbackLevel + i, sums, i, vectorSize);

            for (int c = 0; c < numChannels; ++c)
            {
                for (int j = 0; j < numCombs; ++j)
                {
                    auto& line = channels[c]->combs[j];

                    if (lines[c][j] != copies[c][j])
                    {
                        advance (line, vectorSize);
                        continue;
                    }

                    for (int t = 0; t < vectorSize; ++t)
                    {
                        line.data[line.position] = copies[c][j][t];

                        if (++line.position == line.size)
                            line.position = 0;
                    }
                }
            }

            i += vectorSize;
        }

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
            const auto piece = smaller (line.size - line.position, numSamples - i);
            const auto run = piece / vectorSize * vectorSize;

            if (run > 0)
            {
                runVectors (line.data + line.position, samples + i, run);
                advance (line, run);
                i += run;
            }

            if (piece > run)
            {
                runRest (line, samples + i, piece - run);
                i += piece - run;
            }
        }
    }

    //==============================================================================
    /** The all-pass along time, a vector of consecutive samples at once, which its delay
        (longer than a vector) allows. */
    template <typename Ops>
    void allPassVectors (float* line, float* samples, int numSamples) noexcept
    {
        const auto half = Ops::broadcast (0.5f);

        for (int i = 0; i < numSamples; i += Ops::size)
        {
            const auto delayed = Ops::load (line + i);
            const auto input = Ops::load (samples + i);
            const auto fedBack = Ops::add (input, Ops::mul (delayed, half));
            Ops::store (line + i, undenormalise<Ops> (fedBack));
            Ops::store (samples + i, Ops::sub (delayed, input));
        }
    }

    /** The all-pass in whole vectors, and the rest before a wrap or the end one sample at a time. */
    template <typename Ops>
    void allPassWholeVectors (Line& line, float* samples, int numSamples) noexcept
    {
        allPassInRuns<Ops::size> (line, samples, numSamples, allPassVectors<Ops>, allPassPortable);
    }

    //==============================================================================
    // Four lanes (SSE2, NEON): each half of the combs in the lanes of a register, four
    // samples at a time.
    // The chains of the channels and halves run interleaved, so that their latencies overlap.
    template <typename Ops, int numChannels>
    void combVectorsFourLanes (Channel* const* channels, float* const (*lines)[numCombs], const float* input, const float* damp,
                          const float* feedbackLevel, float* const* sums, int offset, int numSamples) noexcept
    {
        const auto one = Ops::broadcast (1.0f);
        typename Ops::Vector last[(size_t) numChannels][2];

        for (int c = 0; c < numChannels; ++c)
        {
            last[c][0] = Ops::load (channels[c]->last);
            last[c][1] = Ops::load (channels[c]->last + 4);
        }

        for (int i = 0; i < numSamples; i += 4)
        {
            typename Ops::Vector v[(size_t) numChannels][(size_t) numCombs];

            for (int c = 0; c < numChannels; ++c)
            {
                for (int j = 0; j < numCombs; ++j)
                    v[c][j] = Ops::load (lines[c][j] + i);

                // The comb outputs, summed along time in the comb order.
                auto total = Ops::zero();

                for (int j = 0; j < numCombs; ++j)
                    total = Ops::add (total, v[c][j]);

                Ops::store (sums[c] + offset + i, total);

                Ops::transpose (v[c][0], v[c][1], v[c][2], v[c][3]);   // v[c][4 * half + k]: sample i + k of four combs
                Ops::transpose (v[c][4], v[c][5], v[c][6], v[c][7]);
            }

            for (int k = 0; k < 4; ++k)
            {
                const auto d = Ops::broadcast (damp[i + k]);
                const auto keep = Ops::sub (one, d);
                const auto in = Ops::broadcast (input[i + k]);
                const auto feedbackK = Ops::broadcast (feedbackLevel[i + k]);

                for (int c = 0; c < numChannels; ++c)
                {
                    for (int half = 0; half < 2; ++half)
                    {
                        auto& x = v[c][4 * half + k];
                        auto l = Ops::add (Ops::mul (x, keep), Ops::mul (last[c][half], d));
                        l = undenormalise<Ops> (l);
                        last[c][half] = l;

                        const auto f = Ops::add (in, Ops::mul (l, feedbackK));
                        x = undenormalise<Ops> (f);
                    }
                }
            }

            for (int c = 0; c < numChannels; ++c)
            {
                Ops::transpose (v[c][0], v[c][1], v[c][2], v[c][3]);
                Ops::transpose (v[c][4], v[c][5], v[c][6], v[c][7]);

                for (int j = 0; j < numCombs; ++j)
                    Ops::store (lines[c][j] + i, v[c][j]);
            }
        }

        for (int c = 0; c < numChannels; ++c)
        {
            Ops::store (channels[c]->last, last[c][0]);
            Ops::store (channels[c]->last + 4, last[c][1]);
        }
    }

    template <typename Ops, int numChannels>
    void combsFourLanes (Channel* const* channels, const float* input, const float* damp, const float* feedbackLevel,
                         float* const* sums, int numSamples) noexcept
    {
        combsInVectors<4, numChannels> (channels, input, damp, feedbackLevel, sums, numSamples,
                                        combVectorsFourLanes<Ops, numChannels>);
    }

    template <typename Ops>
    Kernels fourLaneKernels() noexcept
    {
        return { 4, combsFourLanes<Ops, 1>, combsFourLanes<Ops, 2>, allPassWholeVectors<Ops> };
    }
}
}
