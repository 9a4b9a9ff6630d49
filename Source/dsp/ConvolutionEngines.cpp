#include "ConvolutionEngines.h"

namespace convolution
{
    UniformStage::UniformStage (const float* h, size_t hLen, size_t blockSizeToUse, size_t sectionOffset,
                                size_t numPartitionsToUse, size_t chunkSizeToUse, size_t staggerIndex)
        : blockSize (blockSizeToUse),
          offset (sectionOffset),
          numPartitions (numPartitionsToUse),
          chunkSize (chunkSizeToUse),
          spread (hasSlack (blockSize, offset)),
          fft (2 * blockSize)
    {
        if (! fft.isValid())
            return;

        // The forward transform on the first ticks after the block, the inverse on the
        // last ones, moved inwards by the stagger; the multiply-accumulate in between.
        const auto ticksPerBlock = blockSize / chunkSize;
        const auto stagger = std::min (staggerIndex, (ticksPerBlock - 1) / 2);
        forwardTick = 1 + stagger;
        inverseTick = ticksPerBlock - stagger;

        const auto sectionLength = offset < hLen ? hLen - offset : 0;
        partitions = PartitionSpectra (fft, h + std::min (offset, hLen), sectionLength, blockSize, numPartitions);
        inputSpectra = BlockArray (numPartitions, fft.getNumSpectrumFloats());
        sum = BlockArray (1, fft.getNumSpectrumFloats());
        inputWindow = AlignedFloats (2 * blockSize);
        outputWindow = AlignedFloats (2 * blockSize);
        orderedInputs.resize (numPartitions);

        if (spread)
            pendingWindow = AlignedFloats (2 * blockSize);
    }

    void UniformStage::tick (OutputAccumulator& output) noexcept
    {
        if (! spread)
        {
            if (fill == blockSize)
                processBlock (output);

            return;
        }

        // The previous block's last step comes before the next block starts.
        if (pending)
            runStep (output);

        if (fill == blockSize)
            startBlock();
    }

    void UniformStage::processBlock (OutputAccumulator& output) noexcept
    {
        newest = (newest + 1) % numPartitions;
        fft.forward (inputWindow.get(), inputSpectra[newest]);

        for (size_t p = 0; p < numPartitions; ++p)
            orderedInputs[p] = inputSpectra[(newest + numPartitions - p) % numPartitions];

        multiplyAccumulate (orderedInputs.data(), partitions, 0, numPartitions, nullptr, sum[0], fft.getNumSpectrumFloats());
        fft.inverse (sum[0], outputWindow.get());

        // Overlap-save: only the second half of the circular result is free of wrap-around.
        // It belongs offset - blockSize samples after the one about to be read.
        output.add (outputWindow.get() + blockSize, blockSize, offset - blockSize);

        std::copy (inputWindow.get() + blockSize, inputWindow.get() + 2 * blockSize, inputWindow.get());
        fill = 0;
    }

    void UniformStage::startBlock() noexcept
    {
        // The completed window waits in pendingWindow until its forward transform, while
        // the next block fills the other one.
        std::swap (inputWindow, pendingWindow);
        std::copy (pendingWindow.get() + blockSize, pendingWindow.get() + 2 * blockSize, inputWindow.get());
        fill = 0;
        ticksSinceBlock = 0;
        pending = true;
    }

    void UniformStage::runStep (OutputAccumulator& output) noexcept
    {
        ++ticksSinceBlock;

        if (ticksSinceBlock < forwardTick)
            return;

        if (ticksSinceBlock == forwardTick)
        {
            newest = (newest + 1) % numPartitions;
            fft.forward (pendingWindow.get(), inputSpectra[newest]);

            for (size_t p = 0; p < numPartitions; ++p)
                orderedInputs[p] = inputSpectra[(newest + numPartitions - p) % numPartitions];
        }

        // An equal share of the bins on every tick from the forward to the inverse transform.
        const auto numSteps = inverseTick - forwardTick + 1;
        const auto step = ticksSinceBlock - forwardTick;
        const auto numGroups = roundUp (fft.getNumSpectrumFloats(), groupSize) / groupSize;
        const auto begin = numGroups * step / numSteps * groupSize;
        const auto end = numGroups * (step + 1) / numSteps * groupSize;
        multiplyAccumulateRange (orderedInputs.data(), partitions, 0, numPartitions, nullptr, sum[0], begin, end);

        if (ticksSinceBlock == inverseTick)
        {
            fft.inverse (sum[0], outputWindow.get());

            // The block was complete ticksSinceBlock chunks ago; its output belongs
            // offset - blockSize samples after the one that was to be read then.
            output.add (outputWindow.get() + blockSize, blockSize, offset - blockSize - ticksSinceBlock * chunkSize);
            pending = false;
        }
    }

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

            // The next stage starts at least two of its blocks into the response, so that
            // its work can be spread over one block, and is only worth it if at least
            // one of its partitions lies wholly inside the response.
            const auto nextOffset = std::max (offset, 2 * nextBlockSize);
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
        size_t lookAhead = chunkSize, numSpreadStages = 0;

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
                const auto stagger = numSpreadStages;

                if (UniformStage::hasSlack (section.blockSize, section.offset))
                    ++numSpreadStages;

                stages.emplace_back (h, hLen, section.blockSize, section.offset, section.numPartitions, chunkSize, stagger);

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
                    stage.tick (output);
            }

            input += n;
            out += n;
            len -= n;
        }
    }
}
