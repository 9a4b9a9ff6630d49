/*
 * Decides which instruction sets the running processor can use and names them, expanding the one
 * shared list into the cases of each switch.
 */
#include "InstructionSets.h"

namespace kernels
{
    namespace
    {
        bool processorHasOwnInstructions (InstructionSet set) noexcept
        {
           #if ONDRAVELL_DSP_X86
            // Explicitly, since this may run from another library's static constructors.
            __builtin_cpu_init();
           #endif

            switch (set)
            {
               // For a machine whose kernels this build lacks, this becomes a plain false and the
               // processor check is dropped before compiling.
               #define ONDRAVELL_CHECK(name, machine, fallback, onEveryProcessor, processorCheck) \
                case InstructionSet::name: return ONDRAVELL_ON_##machine (processorCheck, false);
                ONDRAVELL_INSTRUCTION_SETS (ONDRAVELL_CHECK)
               #undef ONDRAVELL_CHECK
            }

            return false;
        }
    }

    bool isSupported (InstructionSet set) noexcept
    {
        if (! processorHasOwnInstructions (set))
            return false;

        // A set counts only if its whole fallback chain runs too; the recursion ends at a set that
        // is its own fallback.
        const auto fallback = getFallback (set);
        return fallback == set || isSupported (fallback);
    }

    InstructionSet getBestInstructionSet() noexcept
    {
        // The index is unsigned, so it counts down from one past the element and stops at 0
        // without wrapping.
        for (auto i = numInstructionSets; i > 0; --i)
            if (isSupported (allInstructionSets[i - 1]))
                return allInstructionSets[i - 1];

        return InstructionSet::portable;
    }

    const char* getName (InstructionSet set) noexcept
    {
        switch (set)
        {
           #define ONDRAVELL_NAME(name, machine, fallback, onEveryProcessor, processorCheck) \
            case InstructionSet::name: return #name;
            ONDRAVELL_INSTRUCTION_SETS (ONDRAVELL_NAME)
           #undef ONDRAVELL_NAME
        }

        return "";
    }
}
