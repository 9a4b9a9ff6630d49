/*
 * Builds the shared four-lane convolution kernels on the SSE2 operations.
 */
#include "../InstructionSets.h"

#if ONDRAVELL_DSP_X86
#include "FourLaneKernels.h"

namespace convolution
{
    Kernels getSse2Kernels() noexcept
    {
        return fourLaneKernels<kernels::Sse2Ops>();
    }
}
#endif
