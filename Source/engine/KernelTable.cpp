#include "KernelTable.h"

#include <array>

namespace kernels
{
    namespace
    {
        using Tables = std::array<Table, numInstructionSets>;

        // Each set's table starts as its fallback's, which the list puts before it, and
        // takes the kernels of its own files: the portable ones fill every family.
        Tables makeTables() noexcept
        {
            Tables tables {};

            for (auto set : allInstructionSets)
            {
                auto& table = tables[indexOf (set)];
                table = tables[indexOf (getFallback (set))];

               #define ONDRAVELL_TAKE_KERNELS(family, suffix, kernelSet, machine) \
                ONDRAVELL_ON_##machine (if (set == InstructionSet::kernelSet) table.family = family::get##suffix##Kernels();, )
                ONDRAVELL_KERNEL_FILES (ONDRAVELL_TAKE_KERNELS)
               #undef ONDRAVELL_TAKE_KERNELS
            }

            return tables;
        }
    }

    const Table& getTable (InstructionSet set) noexcept
    {
        // Filled before the first audio callback can ask (every chain and reverb asks when
        // it is made), never while audio runs.
        static const auto tables = makeTables();
        return tables[indexOf (set)];
    }

    const Table& getBestTable() noexcept
    {
        static const auto& best = getTable (getBestInstructionSet());
        return best;
    }
}
