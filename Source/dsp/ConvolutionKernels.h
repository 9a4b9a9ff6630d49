#pragma once

#include "FftPlan.h"

#include <cstring>

/** The arithmetic the convolver spends its time in, apart from the transforms. */
namespace convolution
{
    // The kernels below work on groups of this many floats: two SSE registers.
    constexpr size_t groupSize = 8;

    //==============================================================================
    /** The spectra of a response split into equal partitions, kept in the form the
        multiply-accumulate kernel wants.

        An interleaved product x * h is computed as x * (hr, hr) + swapped (x) * (-hi, hi),
        so each partition stores those two real arrays instead of h itself.
    */
    class PartitionSpectra
    {
    public:
        PartitionSpectra() = default;

        /** Splits h into numPartitions pieces of partitionSize samples (zero-padded at
            the end), each transformed at twice its length and scaled for FFTW's
            unnormalised inverse.
        */
        PartitionSpectra (const RealFft& fft, const float* h, size_t hLen, size_t partitionSize, size_t numPartitions)
            : numFloats (fft.getNumSpectrumFloats()),
              blocks (2 * numPartitions, numFloats)
        {
            AlignedFloats segment (2 * partitionSize);
            AlignedFloats spectrum (numFloats);
            const auto scale = 1.0f / static_cast<float> (2 * partitionSize);

            for (size_t p = 0; p < numPartitions; ++p)
            {
                segment.clear();
                const auto begin = p * partitionSize;
                const auto count = begin < hLen ? std::min (partitionSize, hLen - begin) : 0;

                for (size_t i = 0; i < count; ++i)
                    segment.get()[i] = h[begin + i] * scale;

                fft.forward (segment.get(), spectrum.get());

                auto* same = getSame (p);
                auto* swapped = getSwapped (p);

                for (size_t i = 0; i < numFloats; i += 2)
                {
                    const auto re = spectrum.get()[i], im = spectrum.get()[i + 1];
                    same[i] = re;
                    same[i + 1] = re;
                    swapped[i] = -im;
                    swapped[i + 1] = im;
                }
            }
        }

        float* getSame (size_t partition) const noexcept       { return blocks[2 * partition]; }
        float* getSwapped (size_t partition) const noexcept    { return blocks[2 * partition + 1]; }

    private:
        size_t numFloats = 0;
        BlockArray blocks;
    };

    /** result = start + sum of x[k] * h[firstPartition + k] over count spectra, where x
        are interleaved spectra and h is in PartitionSpectra form. start may be null for
        zero. Works on whole groups of four bins; BlockArray padding makes the extra bins
        safe to touch.
    */

    void multiplyAccumulate (const float* const* x, const PartitionSpectra& h, size_t firstPartition, size_t count,
                             const float* start, float* result, size_t numFloats) noexcept;

    /** The same for the floats from beginFloat to endFloat only, so that the work on
        one spectrum can be spread over several calls. beginFloat must be a multiple of
        groupSize.
    */
    void multiplyAccumulateRange (const float* const* x, const PartitionSpectra& h, size_t firstPartition, size_t count,
                                  const float* start, float* result, size_t beginFloat, size_t endFloat) noexcept;

    //==============================================================================
    /** Direct convolution with the first taps of the response, so that the start of
        every call's output needs no block to be complete.
    */
    class DirectHead
    {
    public:
        static constexpr size_t tapMultiple = 4;

        DirectHead() = default;

        DirectHead (const float* h, size_t hLen, size_t numTapsToUse, size_t maxChunk)
            : numTaps (roundUp (numTapsToUse, tapMultiple)),
              historyLength (numTaps - 1),
              capacity (historyLength + 8 * roundUp (maxChunk, groupSize)),
              reversedTaps (numTaps),
              samples (capacity + numTaps + groupSize),
              writePos (historyLength)
        {
            // Taps are stored reversed so that each output is a forward dot product.
            for (size_t i = 0; i < std::min (numTapsToUse, hLen); ++i)
                reversedTaps.get()[numTaps - 1 - i] = h[i];
        }

        /** Takes n input samples and writes the head's output for them. */
        void process (const float* input, float* output, size_t n) noexcept
        {
            if (writePos + n > capacity)
            {
                std::memmove (samples.get(), samples.get() + writePos - historyLength, historyLength * sizeof (float));
                writePos = historyLength;
            }

            std::copy (input, input + n, samples.get() + writePos);

            const auto* window = samples.get() + writePos - historyLength;
            writePos += n;

            for (size_t g = 0; g < n; g += groupSize)
            {
                float sum[groupSize];
                filterGroup (reversedTaps.get(), numTaps, window + g, sum);

                const auto count = std::min (groupSize, n - g);
                std::copy (sum, sum + count, output + g);
            }
        }

    private:
        /** Eight consecutive outputs; taps are taken four at a time into separate sums
            so that the additions do not wait on each other.
        */
        static void filterGroup (const float* taps, size_t numTapsInMultiplesOf4,
                                 const float* x, float* result) noexcept;

        size_t numTaps = 0, historyLength = 0, capacity = 0;
        AlignedFloats reversedTaps, samples;
        size_t writePos = 0;
    };
}
