#include "InstructionSets.h"

#include <initializer_list>

namespace kernels
{
    bool isSupported (InstructionSet set) noexcept
    {
        if (set == InstructionSet::portable)
            return true;

       #if ONDRAVELL_DSP_X86
        // Explicitly, since this may run from another library's static constructors.
        __builtin_cpu_init();

        const auto hasAvx2Fma = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");

        if (set == InstructionSet::sse2)    return true;
        if (set == InstructionSet::avx)     return __builtin_cpu_supports ("avx") != 0;
        if (set == InstructionSet::avx2Fma) return hasAvx2Fma;

        // Its convolution kernels are the AVX2/FMA ones.
        if (set == InstructionSet::avx512)  return __builtin_cpu_supports ("avx512f") && hasAvx2Fma;
       #endif

       #if ONDRAVELL_DSP_NEON
        // Every aarch64 processor has NEON.
        if (set == InstructionSet::neon)    return true;
       #endif

        return false;
    }

    InstructionSet getBestInstructionSet() noexcept
    {
        for (auto set : { InstructionSet::avx512, InstructionSet::avx2Fma, InstructionSet::avx,
                          InstructionSet::sse2, InstructionSet::neon })
            if (isSupported (set))
                return set;

        return InstructionSet::portable;
    }

    const char* getName (InstructionSet set) noexcept
    {
        constexpr const char* names[] = { "portable", "sse2", "avx", "avx2Fma", "avx512", "neon" };
        static_assert (sizeof (names) / sizeof (names[0]) == numInstructionSets);
        return names[(size_t) set];
    }
}
