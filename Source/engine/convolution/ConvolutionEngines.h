#pragma once

#include "ConvolutionKernels.h"

#include <vector>

/** The convolver's stages and the engines that run them over a whole response. */
namespace convolution
{
    //==============================================================================
    /** Sums the stages' output blocks until the samples they belong to are played. */
    class OutputAccumulator
    {
    public:
        OutputAccumulator() = default;

        explicit OutputAccumulator (size_t maxLookAhead)
            : size (roundUpToPowerOfTwo (std::max<size_t> (maxLookAhead, 1))),
              mask (size - 1),
              buffer (size)
        {
        }

        /** Adds n samples that belong delay samples after the next one to be read. */
        void add (const float* source, size_t n, size_t delay) noexcept
        {
            const auto pos = (readPos + delay) & mask;
            const auto firstPart = std::min (n, size - pos);

            for (size_t i = 0; i < firstPart; ++i)
                buffer.get()[pos + i] += source[i];

            for (size_t i = firstPart; i < n; ++i)
                buffer.get()[i - firstPart] += source[i];
        }

        /** Adds the next n samples to output and frees their slots. n must not cross the
            end of the buffer, which holds while reads stay within blocks of a power of
            two no larger than the buffer.
        */
        void readAndClear (float* output, size_t n) noexcept
        {
            auto* slots = buffer.get() + readPos;

            for (size_t i = 0; i < n; ++i)
                output[i] += slots[i];

            std::fill (slots, slots + n, 0.0f);
            readPos = (readPos + n) & mask;
        }

    private:
        static size_t roundUpToPowerOfTwo (size_t value) noexcept
        {
            size_t result = 1;

            while (result < value)
                result <<= 1;

            return result;
        }

        size_t size = 0, mask = 0;
        AlignedFloats buffer;
        size_t readPos = 0;
    };

    //==============================================================================
    /** Uniformly partitioned overlap-save convolution of one section of the response.

        The section starts offset samples into the response; offset is at least the
        block size, so a block's contribution is never due before the block is complete.
        A section that starts at least two of its blocks in has a block of slack: its
        work on a completed block (a forward transform, the multiply-accumulate and an
        inverse transform) is spread over the ticks of the next block, one tick per
        chunk of the engine's smallest block, instead of landing in one call. Stages of
        one engine take their transforms at different ticks (staggerIndex), so that no
        two large transforms meet in one tick.
    */
    class UniformStage
    {
    public:
        UniformStage (const float* h, size_t hLen, size_t blockSizeToUse, size_t sectionOffset, size_t numPartitionsToUse,
                      size_t chunkSize, size_t staggerIndex);

        bool isValid() const noexcept    { return fft.isValid(); }

        /** True if this stage spreads its work; it then needs a stagger index of its own. */
        static bool hasSlack (size_t blockSize, size_t sectionOffset) noexcept    { return sectionOffset >= 2 * blockSize; }

        /** Appends input; never called with more samples than the current block lacks. */
        void write (const float* input, size_t n) noexcept
        {
            std::copy (input, input + n, inputWindow.get() + blockSize + fill);
            fill += n;
        }

        /** Called at the end of every chunk: does this tick's share of the work and hands
            finished output blocks to the accumulator.
        */
        void tick (OutputAccumulator& output) noexcept;

    private:
        void processBlock (OutputAccumulator& output) noexcept;
        void startBlock() noexcept;
        void runStep (OutputAccumulator& output) noexcept;
        void transformNewestBlock (const float* window) noexcept;

        size_t blockSize, offset, numPartitions, chunkSize;
        bool spread;
        size_t forwardTick = 0, inverseTick = 0;
        RealFft fft;
        PartitionSpectra partitions;
        BlockArray inputSpectra, sum;
        AlignedFloats inputWindow, pendingWindow, outputWindow;
        std::vector<const float*> orderedInputs;
        size_t fill = 0, newest = 0, ticksSinceBlock = 0;
        bool pending = false;
    };

    //==============================================================================
    /** Uniformly partitioned overlap-save convolution of the start of the response,
        computed in the call that brings the input: the partly filled current block is
        transformed again whenever a call ends inside it, so a host whose calls bring
        whole blocks pays one transform pair per block.
    */
    class ImmediateSection
    {
    public:
        ImmediateSection() = default;

        ImmediateSection (const float* h, size_t hLen, size_t blockSizeToUse, size_t numPartitionsToUse);

        bool isValid() const noexcept    { return fft.isValid(); }

        /** Takes n input samples, at most what the current block lacks, and writes this
            section's output for them.
        */
        void process (const float* input, float* output, size_t n) noexcept;

    private:
        void finishBlock() noexcept;

        size_t blockSize = 0, numPartitions = 0, numFloats = 0;
        RealFft fft;
        PartitionSpectra partitions;
        BlockArray inputSpectra, olderBlocks, sum;
        AlignedFloats window, result;
        std::vector<const float*> orderedInputs;
        size_t fill = 0, newest = 0;
    };

    //==============================================================================
    /** Which part of the response a uniformly partitioned section covers. */
    struct SectionPlan
    {
        size_t blockSize, offset, numPartitions;
    };

    /** How a response is split: either a direct head followed by delayed sections, or
        (headLength 0) an immediate first section at offset 0 followed by delayed ones.
        Calls are cut at the boundaries of chunkSize samples, the smallest block.
    */
    struct LayoutPlan
    {
        size_t headLength = 0, chunkSize = 0;
        std::vector<SectionPlan> sections;
    };

    /** The layout for a response of hLen samples whose partitions may grow up to
        largestPartition, for a host whose calls bring at most hostBlockSize samples
        (0 if unknown). A power-of-two host block of at least 64 samples makes it the
        first partition, with no direct head, and may raise largestPartition to it.
    */
    LayoutPlan planLayout (size_t hLen, size_t largestPartition, size_t hostBlockSize);

    //==============================================================================
    /** Runs a LayoutPlan: a direct head or an immediate section, then delayed stages
        whose block size grows along the response.
    */
    class NonUniformEngine
    {
    public:
        bool init (const LayoutPlan& plan, const float* h, size_t hLen);

        void process (const float* input, float* out, size_t len) noexcept;

    private:
        size_t chunkSize = 0, phase = 0;
        bool hasHead = false;
        DirectHead head;
        ImmediateSection first;
        std::vector<UniformStage> stages;
        OutputAccumulator output;
    };
}
