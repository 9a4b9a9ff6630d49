/*
 * Builds the shared four-lane convolution kernels on the NEON operations.
 */
#include "../InstructionSets.h"

#if ONDRAVELL_DSP_NEON
#include "FourLaneKernels.h"

namespace convolution
{
    Kernels getNeonKernels() noexcept
    {
        return fourLaneKernels<kernels::NeonOps>();
    }
}
#endif
