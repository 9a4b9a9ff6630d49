#include "ReverbKernelParts.h"

namespace reverb
{
    // One sample and one line at a time: the reference the others match, and what runs
    // where no other does.
    Kernels getPortableKernels() noexcept
    {
        return { 1, combsPortable<1>, combsPortable<2>, allPassPortable };
    }
}
