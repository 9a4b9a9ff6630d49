#pragma once

#include "InstructionSets.h"
#include "UpsamplerKernels.h"
#include "convolution/ConvolutionKernels.h"
#include "reverb/ReverbKernels.h"

namespace kernels
{
    /** Everything that differs between instruction sets, for one of them: one member per
        kernel family, named as the family's kernel files are (ConvolutionSse2.cpp gives
        convolution its SSE2 kernels). */
    struct Table
    {
        convolution::Kernels convolution;
        reverb::Kernels reverb;
        upsampler::Kernels upsampler;
    };

    /** The set's kernels; a family without kernels of its own for the set has those of
        the set's fallback, and a set this build lacks has the portable ones. The tables
        are filled once, on first use, and never change after. */
    const Table& getTable (InstructionSet) noexcept;

    /** The table of the fastest set this processor runs. */
    const Table& getBestTable() noexcept;
}
