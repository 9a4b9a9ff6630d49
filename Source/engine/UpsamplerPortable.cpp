#include "Upsampler.h"

// The plain kernel: Upsampler::filter one output at a time, the reference the others
// match, and what runs where no other does.
namespace upsampler
{
    namespace
    {
        void runStretchPortable (const float* coefficients, const float* recent, int phase, int factor,
                                 float* output, int numOutputs) noexcept
        {
            for (int i = 0; i < numOutputs; ++i)
            {
                if (phase == 0)
                    --recent;

                output[i] = chain::Upsampler::filter (coefficients + phase * tapsPerPhase, recent);

                if (++phase == factor)
                    phase = 0;
            }
        }
    }

    Kernels getPortableKernels() noexcept
    {
        return { runStretchPortable };
    }
}
