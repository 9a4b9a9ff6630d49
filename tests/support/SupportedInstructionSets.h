#pragma once

#include "engine/InstructionSets.h"

#include <vector>

/** Every instruction set this build has and this processor runs, in the list's order:
    the sets a test of every set's kernels compares. */
inline std::vector<kernels::InstructionSet> supportedInstructionSets()
{
    std::vector<kernels::InstructionSet> sets;

    for (auto set : kernels::allInstructionSets)
        if (kernels::isSupported (set))
            sets.push_back (set);

    return sets;
}
