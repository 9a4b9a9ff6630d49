#pragma once

#include "InstructionSets.h"
#include "convolution/ConvolutionKernels.h"
#include "reverb/ReverbKernels.h"

namespace kernels
{
    /** Everything that differs between instruction sets, for one of them. */
    struct Table
    {
        convolution::Kernels convolution;
        reverb::Kernels reverb;
    };

    /** The set's kernels; a set this build lacks gets the portable ones. The tables are
        filled once, on first use, and never change after. */
    const Table& getTable (InstructionSet) noexcept;

    /** The table of the fastest set this processor runs. */
    const Table& getBestTable() noexcept;
}
