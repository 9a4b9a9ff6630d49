#include "KernelTable.h"

#include <array>

namespace kernels
{
    namespace
    {
        Table makeTable ([[maybe_unused]] InstructionSet set) noexcept
        {
           #if ONDRAVELL_DSP_X86
            // The convolver has no kernels of its own for AVX alone nor for AVX-512, and
            // the reverb none for AVX2/FMA: each takes the closest it has.
            if (set == InstructionSet::sse2)    return { convolution::getSse2Kernels(),    reverb::getSse2Kernels() };
            if (set == InstructionSet::avx)     return { convolution::getSse2Kernels(),    reverb::getAvxKernels() };
            if (set == InstructionSet::avx2Fma) return { convolution::getAvx2FmaKernels(), reverb::getAvxKernels() };
            if (set == InstructionSet::avx512)  return { convolution::getAvx2FmaKernels(), reverb::getAvx512Kernels() };
           #endif

           #if ONDRAVELL_DSP_NEON
            if (set == InstructionSet::neon)    return { convolution::getNeonKernels(),    reverb::getNeonKernels() };
           #endif

            return { convolution::getPortableKernels(), reverb::getPortableKernels() };
        }

        using Tables = std::array<Table, numInstructionSets>;

        Tables makeTables() noexcept
        {
            Tables tables;

            for (size_t i = 0; i < numInstructionSets; ++i)
                tables[i] = makeTable (allInstructionSets[i]);

            return tables;
        }
    }

    const Table& getTable (InstructionSet set) noexcept
    {
        // Filled before the first audio callback can ask (every chain and reverb asks when
        // it is made), never while audio runs.
        static const auto tables = makeTables();
        return tables[(size_t) set];
    }

    const Table& getBestTable() noexcept
    {
        static const auto& best = getTable (getBestInstructionSet());
        return best;
    }
}
