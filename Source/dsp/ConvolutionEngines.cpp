#include "ConvolutionEngines.h"

namespace convolution
{
    ImmediateSection::ImmediateSection (const float* h, size_t hLen, size_t blockSizeToUse, size_t numPartitionsToUse)
        : blockSize (blockSizeToUse),
          numPartitions (numPartitionsToUse),
          fft (2 * blockSize)
    {
        if (! fft.isValid())
            return;

        numFloats = fft.getNumSpectrumFloats();
        partitions = PartitionSpectra (fft, h, hLen, blockSize, numPartitions);
        inputSpectra = BlockArray (numPartitions, numFloats);
        olderBlocks = BlockArray (1, numFloats);
        sum = BlockArray (1, numFloats);
        window = AlignedFloats (2 * blockSize);
        result = AlignedFloats (2 * blockSize);
        orderedInputs.resize (numPartitions);
    }

    void ImmediateSection::process (const float* input, float* output, size_t n) noexcept
    {
        std::copy (input, input + n, window.get() + blockSize + fill);

        // The slot of the oldest block is free: the older blocks' sum no longer needs it.
        // Samples of the current block that have not arrived yet only reach outputs
        // after them, which are not read here.
        const float* current = inputSpectra[(newest + 1) % numPartitions];
        fft.forward (window.get(), inputSpectra[(newest + 1) % numPartitions]);
        multiplyAccumulate (&current, partitions, 0, 1, olderBlocks[0], sum[0], numFloats);
        fft.inverse (sum[0], result.get());

        // Overlap-save: only the second half of the circular result is free of wrap-around.
        const auto* samples = result.get() + blockSize + fill;
        std::copy (samples, samples + n, output);
        fill += n;

        if (fill == blockSize)
            finishBlock();
    }

    void ImmediateSection::finishBlock() noexcept
    {
        newest = (newest + 1) % numPartitions;
        std::copy (window.get() + blockSize, window.get() + 2 * blockSize, window.get());
        fill = 0;

        // Everything the next block needs from the blocks already complete.
        for (size_t p = 1; p < numPartitions; ++p)
            orderedInputs[p - 1] = inputSpectra[(newest + 1 + numPartitions - p) % numPartitions];

        multiplyAccumulate (orderedInputs.data(), partitions, 1, numPartitions - 1, nullptr, olderBlocks[0], numFloats);
    }

    //==============================================================================
    LayoutPlan planLayout (size_t hLen, size_t largestPartition, size_t hostBlockSize)
    {
        // Measured best among heads of 32 to 128 taps and growth factors of 4 to 16 for
        // responses of about 9000 samples: a 64-tap head, then 64-sample partitions up to
        // 512, 512-sample ones up to 2048 and the largest allowed block after that. A
        // host whose calls bring whole blocks of 64 samples or more needs no head: its
        // block is transformed once when it arrives.
        constexpr size_t headLength = 64, growthFactor = 8, smallestImmediateBlock = 64, largestBlock = 65536;

        LayoutPlan plan;
        size_t offset = 0;

        if (isPowerOfTwo (hostBlockSize) && hostBlockSize >= smallestImmediateBlock)
        {
            plan.chunkSize = std::min (hostBlockSize, largestBlock);
            largestPartition = std::max (largestPartition, plan.chunkSize);
        }
        else
        {
            plan.chunkSize = plan.headLength = std::min (headLength, largestPartition);
            offset = plan.headLength;
        }

        size_t blockSize = plan.chunkSize;

        while (offset < hLen)
        {
            const auto nextBlockSize = std::min (blockSize * growthFactor, largestPartition);

            // The next stage must start at least one of its blocks into the response and
            // is only worth it if at least one of its partitions lies wholly inside it.
            const auto nextOffset = std::max (offset, nextBlockSize);
            const bool grow = nextBlockSize > blockSize && hLen >= nextOffset + nextBlockSize;

            const auto end = grow ? nextOffset : hLen;
            const auto numPartitions = roundUp (end - offset, blockSize) / blockSize;

            if (numPartitions > 0)
                plan.sections.push_back ({ blockSize, offset, numPartitions });

            offset = end;
            blockSize = nextBlockSize;
        }

        return plan;
    }

    //==============================================================================
    bool NonUniformEngine::init (const LayoutPlan& plan, const float* h, size_t hLen)
    {
        chunkSize = plan.chunkSize;
        hasHead = plan.headLength > 0;
        size_t lookAhead = chunkSize;

        if (hasHead)
            head = DirectHead (h, hLen, plan.headLength, chunkSize);

        for (const auto& section : plan.sections)
        {
            if (section.offset == 0)
            {
                first = ImmediateSection (h, hLen, section.blockSize, section.numPartitions);

                if (! first.isValid())
                    return false;
            }
            else
            {
                stages.emplace_back (h, hLen, section.blockSize, section.offset, section.numPartitions);

                if (! stages.back().isValid())
                    return false;

                lookAhead = std::max (lookAhead, section.offset);
            }
        }

        output = OutputAccumulator (lookAhead);
        return true;
    }

    void NonUniformEngine::process (const float* input, float* out, size_t len) noexcept
    {
        while (len > 0)
        {
            // Chunks never cross a boundary of the smallest block, which is also one of
            // every larger block.
            const auto n = std::min (len, chunkSize - phase);

            for (auto& stage : stages)
                stage.write (input, n);

            if (hasHead)
                head.process (input, out, n);
            else
                first.process (input, out, n);

            output.readAndClear (out, n);

            phase += n;

            if (phase == chunkSize)
            {
                phase = 0;

                for (auto& stage : stages)
                    if (stage.isBlockComplete())
                        stage.processBlock (output);
            }

            input += n;
            out += n;
            len -= n;
        }
    }
}
