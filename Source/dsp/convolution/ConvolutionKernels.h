#pragma once

#include "../FftPlan.h"

#include <cstring>

/** The arithmetic the convolver spends its time in, apart from the transforms. */
namespace convolution
{
    // The kernels below work on groups of this many floats: two SSE registers.
    constexpr size_t groupSize = 8;

    //==============================================================================
    /** The spectra of a response split into equal partitions, as interleaved (re, im)
        bins, each partition in a block of its own.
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
            : blocks (numPartitions, fft.getNumSpectrumFloats())
        {
            AlignedFloats segment (2 * partitionSize);
            const auto scale = 1.0f / static_cast<float> (2 * partitionSize);

            for (size_t p = 0; p < numPartitions; ++p)
            {
                segment.clear();
                const auto begin = p * partitionSize;
                const auto count = begin < hLen ? std::min (partitionSize, hLen - begin) : 0;

                for (size_t i = 0; i < count; ++i)
                    segment.get()[i] = h[begin + i] * scale;

                fft.forward (segment.get(), blocks[p]);
            }
        }

        const float* get (size_t partition) const noexcept    { return blocks[partition]; }

    private:
        BlockArray blocks;
    };

    /** The instruction sets the kernels are built for. */
    enum class KernelSet
    {
        portable,
        sse2,
        avx2Fma
    };

    bool isKernelSetSupported (KernelSet) noexcept;

    /** The fastest set this processor runs; the kernels below use it. */
    KernelSet getBestKernelSet() noexcept;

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

    /** multiplyAccumulateRange with a given kernel set, which must be supported. */
    void multiplyAccumulateRangeWith (KernelSet, const float* const* x, const PartitionSpectra& h, size_t firstPartition,
                                      size_t count, const float* start, float* result, size_t beginFloat, size_t endFloat) noexcept;

    //==============================================================================
    /** Direct convolution with the first taps of the response, so that the start of
        every call's output needs no block to be complete.
    */
    class DirectHead
    {
    public:
        static constexpr size_t tapMultiple = 4;

        DirectHead() = default;

        /** The best kernels for this processor. */
        DirectHead (const float* h, size_t hLen, size_t numTapsToUse, size_t maxChunk);

        /** The kernels of a given set, which must be supported. */
        DirectHead (const float* h, size_t hLen, size_t numTapsToUse, size_t maxChunk, KernelSet);

        /** Takes n input samples, at most maxChunk, and writes the head's output for them. */
        void process (const float* input, float* output, size_t n) noexcept;

    private:
        size_t numTaps = 0, historyLength = 0, capacity = 0;
        AlignedFloats reversedTaps, samples;
        size_t writePos = 0;

        // Groups of eight consecutive outputs, and one output, from taps in multiples of four.
        void (*filterGroups) (const float* taps, size_t numTaps, const float* x, float* result, size_t numGroups) noexcept = nullptr;
        float (*dotProduct) (const float* taps, size_t numTaps, const float* x) noexcept = nullptr;
    };
}
