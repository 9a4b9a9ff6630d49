#pragma once

#include <cstddef>

//==============================================================================
// Which kernel files hold code in this build: the x86 ones on x86-64, the NEON ones on
// aarch64, and on either neither when ONDRAVELL_DSP_PORTABLE_ONLY asks for the plain
// code alone (which is how the plain code is built and tested where SIMD exists).
#if ! defined (ONDRAVELL_DSP_PORTABLE_ONLY) && (defined (__x86_64__) || defined (_M_X64))
 #define ONDRAVELL_DSP_X86 1
#else
 #define ONDRAVELL_DSP_X86 0
#endif

#if ! defined (ONDRAVELL_DSP_PORTABLE_ONLY) && (defined (__aarch64__) || defined (_M_ARM64))
 #define ONDRAVELL_DSP_NEON 1
#else
 #define ONDRAVELL_DSP_NEON 0
#endif

/** The instruction sets the convolver's and the reverb's kernels are written for, and
    the one check of which of them this processor runs.
*/
namespace kernels
{
    enum class InstructionSet
    {
        portable,
        sse2,
        avx,
        avx2Fma,
        avx512,
        neon
    };

    constexpr InstructionSet allInstructionSets[] = { InstructionSet::portable, InstructionSet::sse2, InstructionSet::avx,
                                                      InstructionSet::avx2Fma, InstructionSet::avx512, InstructionSet::neon };

    constexpr auto numInstructionSets = sizeof (allInstructionSets) / sizeof (allInstructionSets[0]);

    /** The set every processor this build runs on has. */
    constexpr InstructionSet baselineInstructionSet = ONDRAVELL_DSP_X86  ? InstructionSet::sse2
                                                    : ONDRAVELL_DSP_NEON ? InstructionSet::neon
                                                                         : InstructionSet::portable;

    /** True if this build has the set's kernels and this processor runs them. */
    bool isSupported (InstructionSet) noexcept;

    /** The fastest supported set. */
    InstructionSet getBestInstructionSet() noexcept;

    const char* getName (InstructionSet) noexcept;
}
