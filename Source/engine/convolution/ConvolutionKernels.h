#pragma once

#include "../FftPlan.h"
#include "../InstructionSets.h"

#include <cstring>

/** The arithmetic the convolver spends its time in, apart from the transforms. */
namespace convolution
{
    // The kernels work on groups of this many floats: two four-lane registers.
    constexpr size_t groupSize = 8;

    //==============================================================================
    /** One instruction set's kernels, plain functions on plain arrays (the files that
        hold them are compiled for their instruction set, so they share no inline code
        with the rest of the program).
    */
    struct Kernels
    {
        /** result = start + sum of x[k] * (h + k * hStride) over count interleaved spectra,
            from float beginFloat (a multiple of groupSize) to endFloat, in whole groups;
            start may be null for zero. */
        void (*multiplyAccumulate) (const float* const* x, const float* h, size_t hStride, size_t count,
                                    const float* start, float* result, size_t beginFloat, size_t endFloat) noexcept;

        /** numGroups groups of outputs of an FIR filter with numTaps taps (a multiple of four),
            reversed, over the samples from x. */
        void (*filterGroups) (const float* taps, size_t numTaps, const float* x, float* result, size_t numGroups) noexcept;

        /** One output of that filter. */
        float (*dotProduct) (const float* taps, size_t numTaps, const float* x) noexcept;
    };

    /** The kernels of each instruction set, where this build has them (InstructionSets.h). */
    Kernels getPortableKernels() noexcept;
    Kernels getSse2Kernels() noexcept;
    Kernels getAvx2FmaKernels() noexcept;
    Kernels getNeonKernels() noexcept;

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
        size_t getStride() const noexcept                      { return blocks.getStride(); }

    private:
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

    /** multiplyAccumulateRange with a given instruction set's kernels, which must be supported. */
    void multiplyAccumulateRangeWith (kernels::InstructionSet, const float* const* x, const PartitionSpectra& h, size_t firstPartition,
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

        /** The kernels of a given instruction set, which must be supported. */
        DirectHead (const float* h, size_t hLen, size_t numTapsToUse, size_t maxChunk, kernels::InstructionSet);

        /** Takes n input samples, at most maxChunk, and writes the head's output for them. */
        void process (const float* input, float* output, size_t n) noexcept;

    private:
        size_t numTaps = 0, historyLength = 0, capacity = 0;
        AlignedFloats reversedTaps, samples;
        size_t writePos = 0;

        Kernels functions {};
    };
}
