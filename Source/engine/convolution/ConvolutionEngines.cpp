#include "ConvolutionEngines.h"

#include <cmath>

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

    void UniformStage::transformNewestBlock (const float* window) noexcept
    {
        newest = (newest + 1) % numPartitions;
        fft.forward (window, inputSpectra[newest]);

        // The blocks' spectra from the newest back, each against its partition.
        for (size_t p = 0; p < numPartitions; ++p)
            orderedInputs[p] = inputSpectra[(newest + numPartitions - p) % numPartitions];
    }

    void UniformStage::processBlock (OutputAccumulator& output) noexcept
    {
        transformNewestBlock (inputWindow.get());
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
            transformNewestBlock (pendingWindow.get());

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
        auto* current = inputSpectra[(newest + 1) % numPartitions];
        fft.forward (window.get(), current);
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
    namespace
    {
        /** The sections for a given ascending list of block sizes, starting at offset;
            empty if a block size would have no whole partition inside the response.
            Every section after the first starts at least two of its blocks in, so that
            its work can be spread over one block.
        */
        std::vector<SectionPlan> makeSections (const std::vector<size_t>& blockSizes, size_t offset, size_t hLen)
        {
            std::vector<SectionPlan> sections;

            for (size_t i = 0; i < blockSizes.size(); ++i)
            {
                auto end = hLen;

                if (i + 1 < blockSizes.size())
                {
                    end = std::max (offset, 2 * blockSizes[i + 1]);

                    if (hLen < end + blockSizes[i + 1])
                        return {};
                }

                sections.push_back ({ blockSizes[i], offset, roundUp (end - offset, blockSizes[i]) / blockSizes[i] });
                offset = end;
            }

            return sections;
        }

        /** Estimated time per sample, in ns, on the machines the convolver was tuned on:
            each section pays a transform pair and copies per sample of its blocks, which
            grow slowly with the block size, and a multiply-accumulate per partition.
        */
        double estimateCost (const std::vector<SectionPlan>& sections) noexcept
        {
            constexpr double transformBase = 2.5, transformPerDoubling = 0.2, macPerPartition = 0.25;
            double cost = 0.0;

            for (const auto& section : sections)
                cost += transformBase + transformPerDoubling * std::log2 (static_cast<double> (section.blockSize))
                      + macPerPartition * static_cast<double> (section.numPartitions);

            return cost;
        }
    }

    LayoutPlan planLayout (size_t hLen, size_t largestPartition, size_t hostBlockSize)
    {
        // A host whose calls bring whole blocks of 64 samples or more needs no head: its
        // block is transformed once when it arrives. Otherwise a 64-tap head serves any
        // call size, followed by 64-sample partitions.
        constexpr size_t headLength = 64, smallestImmediateBlock = 64, largestBlock = 65536;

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

        if (offset >= hLen)
            return plan;

        // Every choice of larger block sizes after the first, the cheapest by estimate.
        std::vector<size_t> largerSizes;

        for (auto size = 2 * plan.chunkSize; size <= largestPartition; size *= 2)
            largerSizes.push_back (size);

        double bestCost = 0.0;

        for (size_t choice = 0; choice < (size_t (1) << largerSizes.size()); ++choice)
        {
            std::vector<size_t> blockSizes { plan.chunkSize };

            for (size_t i = 0; i < largerSizes.size(); ++i)
                if ((choice >> i) & 1)
                    blockSizes.push_back (largerSizes[i]);

            auto sections = makeSections (blockSizes, offset, hLen);

            if (sections.empty())
                continue;

            const auto cost = estimateCost (sections);

            if (plan.sections.empty() || cost < bestCost)
            {
                plan.sections = std::move (sections);
                bestCost = cost;
            }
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

            // With no delayed stage nothing ever reaches the accumulator.
            if (! stages.empty())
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
