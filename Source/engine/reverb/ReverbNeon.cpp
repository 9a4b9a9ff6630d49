/*
 * Runs the shared four-lane reverb kernels on NEON operations.
 */
#include "../InstructionSets.h"

#if ONDRAVELL_DSP_NEON
#include "ReverbKernelParts.h"
#include "../VectorOps.h"

namespace reverb
{
    Kernels getNeonKernels() noexcept
    {
        return fourLaneKernels<kernels::NeonOps>();
    }
}
#endif
