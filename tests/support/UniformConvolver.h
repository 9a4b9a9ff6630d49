#pragma once

#include "engine/convolution/ConvolutionEngines.h"
#include "engine/convolution/PartitionedConvolver.h"

#include <algorithm>
#include <cmath>
#include <vector>

/*  The plain uniformly partitioned convolver, kept beside the plug-in's own for the
    tests and benchmarks that compare the two: it is not part of the plug-in.
*/
namespace convolution
{
    //==============================================================================
    /** One partition size for the whole response, overlap-add, with the partly filled
        current block transformed again on every call.
    */
    class UniformEngine
    {
    public:
        bool init (size_t partitionSize, const float* h, size_t hLen)
        {
            blockSize = partitionSize;
            numPartitions = roundUp (hLen, blockSize) / blockSize;

            if (numPartitions == 0)
                return true;

            fft = RealFft (2 * blockSize);

            if (! fft.isValid())
                return false;

            partitions = PartitionSpectra (fft, h, hLen, blockSize, numPartitions);
            inputSpectra = BlockArray (numPartitions, fft.getNumSpectrumFloats());
            olderBlocks = BlockArray (1, fft.getNumSpectrumFloats());
            current = BlockArray (1, fft.getNumSpectrumFloats());
            inputBlock = AlignedFloats (2 * blockSize);
            result = AlignedFloats (2 * blockSize);
            overlap = AlignedFloats (blockSize);
            orderedInputs.resize (numPartitions);
            return true;
        }

        void process (const float* input, float* out, size_t len) noexcept
        {
            if (numPartitions == 0)
            {
                std::fill (out, out + len, 0.0f);
                return;
            }

            while (len > 0)
            {
                const auto n = std::min (len, blockSize - fill);
                std::copy (input, input + n, inputBlock.get() + fill);

                // The slot of the oldest block is free: the older blocks' sum no longer needs it.
                const float* slot = inputSpectra[(newest + 1) % numPartitions];
                fft.forward (inputBlock.get(), inputSpectra[(newest + 1) % numPartitions]);
                multiplyAccumulate (&slot, partitions, 0, 1, olderBlocks[0], current[0], fft.getNumSpectrumFloats());
                fft.inverse (current[0], result.get());

                for (size_t i = 0; i < n; ++i)
                    out[i] = result.get()[fill + i] + overlap.get()[fill + i];

                fill += n;

                if (fill == blockSize)
                    finishBlock();

                input += n;
                out += n;
                len -= n;
            }
        }

    private:
        void finishBlock() noexcept
        {
            std::copy (result.get() + blockSize, result.get() + 2 * blockSize, overlap.get());
            std::fill (inputBlock.get(), inputBlock.get() + blockSize, 0.0f);
            fill = 0;
            newest = (newest + 1) % numPartitions;

            // Everything the next block needs from the blocks already complete.
            for (size_t p = 1; p < numPartitions; ++p)
                orderedInputs[p - 1] = inputSpectra[(newest + 1 + numPartitions - p) % numPartitions];

            multiplyAccumulate (orderedInputs.data(), partitions, 1, numPartitions - 1,
                                nullptr, olderBlocks[0], fft.getNumSpectrumFloats());
        }

        size_t blockSize = 0, numPartitions = 0;
        RealFft fft;
        PartitionSpectra partitions;
        BlockArray inputSpectra, olderBlocks, current;
        AlignedFloats inputBlock, result, overlap;
        std::vector<const float*> orderedInputs;
        size_t fill = 0, newest = 0;
    };
}

/** The uniform scheme with PartitionedConvolver's interface and argument checks: one
    partition size (the blockSize passed to init) whose current, partly filled input
    block is transformed again on every call. */
class UniformConvolver
{
public:
    bool init (size_t blockSize, const float* ir, size_t irLen)
    {
        engine.reset();
        constexpr size_t minBlockSize = 16, maxBlockSize = 65536;

        if (! convolution::isPowerOfTwo (blockSize) || blockSize < minBlockSize || blockSize > maxBlockSize)
            return false;

        if (ir == nullptr && irLen > 0)
            return false;

        // Trailing samples below 0.000001 are ignored, as PartitionedConvolver does.
        while (irLen > 0 && std::abs (static_cast<double> (ir[irLen - 1])) < 0.000001)
            --irLen;

        auto newEngine = std::make_unique<convolution::UniformEngine>();

        if (! newEngine->init (blockSize, ir, irLen))
            return false;

        engine = std::move (newEngine);
        return true;
    }

    /** The uniform scheme ignores the host's block. */
    bool prepareForHostBlockSize (size_t) noexcept    { return true; }

    void process (const float* input, float* output, size_t len) noexcept
    {
        if (engine != nullptr)
            engine->process (input, output, len);
        else
            std::fill (output, output + len, 0.0f);
    }

private:
    std::unique_ptr<convolution::UniformEngine> engine;
};

/** The layouts the convolver tests run: the plug-in's own, or the uniform one. */
enum class ConvolverLayout
{
    nonUniform,
    uniform
};

/** Either convolver behind one interface. */
class LayoutConvolver
{
public:
    explicit LayoutConvolver (ConvolverLayout layoutToUse = ConvolverLayout::nonUniform) : layout (layoutToUse) {}

    bool init (size_t blockSize, const float* ir, size_t irLen)
    {
        return layout == ConvolverLayout::uniform ? uniform.init (blockSize, ir, irLen)
                                                  : partitioned.init (blockSize, ir, irLen);
    }

    bool prepareForHostBlockSize (size_t maxHostBlockSize)
    {
        return layout == ConvolverLayout::uniform ? uniform.prepareForHostBlockSize (maxHostBlockSize)
                                                  : partitioned.prepareForHostBlockSize (maxHostBlockSize);
    }

    void process (const float* input, float* output, size_t len) noexcept
    {
        if (layout == ConvolverLayout::uniform)
            uniform.process (input, output, len);
        else
            partitioned.process (input, output, len);
    }

private:
    ConvolverLayout layout;
    PartitionedConvolver partitioned;
    UniformConvolver uniform;
};
