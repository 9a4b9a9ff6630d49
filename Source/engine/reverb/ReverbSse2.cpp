/*
 * Instantiates the shared four-lane reverb kernels over SSE2 operations, for x86 builds.
 */
#include "../InstructionSets.h"

#if ONDRAVELL_DSP_X86
#include "ReverbKernelParts.h"
#include "../VectorOps.h"

namespace reverb
{
    Kernels getSse2Kernels() noexcept
    {
        return fourLaneKernels<kernels::Sse2Ops>();
    }
}
#endif
