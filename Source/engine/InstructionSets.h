#pragma once

#include <InstructionSetList.h>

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

// ONDRAVELL_ON_<machine> (yes, no): yes where this build holds the kernels of that list
// machine's sets, no elsewhere, so that code naming one machine's instructions (its
// processor checks, its kernels) is not even compiled for another.
#define ONDRAVELL_ON_any(yes, no) yes

#if ONDRAVELL_DSP_X86
 #define ONDRAVELL_ON_x86_64(yes, no) yes
#else
 #define ONDRAVELL_ON_x86_64(yes, no) no
#endif

#if ONDRAVELL_DSP_NEON
 #define ONDRAVELL_ON_aarch64(yes, no) yes
#else
 #define ONDRAVELL_ON_aarch64(yes, no) no
#endif

/** The instruction sets there are kernels for (their list is InstructionSetList.h, which
    the build writes from cmake/OndravellInstructionSets.cmake), and the one check of
    which of them this processor runs.
*/
namespace kernels
{
    enum class InstructionSet
    {
       #define ONDRAVELL_ENUMERATOR(name, machine, fallback, onEveryProcessor, processorCheck) name,
        ONDRAVELL_INSTRUCTION_SETS (ONDRAVELL_ENUMERATOR)
       #undef ONDRAVELL_ENUMERATOR
    };

    constexpr InstructionSet allInstructionSets[] =
    {
       #define ONDRAVELL_ELEMENT(name, machine, fallback, onEveryProcessor, processorCheck) InstructionSet::name,
        ONDRAVELL_INSTRUCTION_SETS (ONDRAVELL_ELEMENT)
       #undef ONDRAVELL_ELEMENT
    };

    constexpr auto numInstructionSets = sizeof (allInstructionSets) / sizeof (allInstructionSets[0]);

    constexpr size_t indexOf (InstructionSet set) noexcept     { return (size_t) set; }

    /** The set whose instructions this one includes, and whose kernels a family without
        kernels of its own for this set takes; the portable set is its own. */
    constexpr InstructionSet getFallback (InstructionSet set) noexcept
    {
        switch (set)
        {
           #define ONDRAVELL_FALLBACK(name, machine, fallback, onEveryProcessor, processorCheck) \
            case InstructionSet::name: return InstructionSet::fallback;
            ONDRAVELL_INSTRUCTION_SETS (ONDRAVELL_FALLBACK)
           #undef ONDRAVELL_FALLBACK
        }

        return InstructionSet::portable;
    }

    // The kernel table fills each set's table from its fallback's.
    static_assert ([]
                   {
                       for (auto set : allInstructionSets)
                           if (indexOf (getFallback (set)) > indexOf (set))
                               return false;

                       return true;
                   }(), "every instruction set comes after its fallback in the list");

    /** The set every processor this build runs on has: the last of the list that this
        build's machine has on every processor. */
    constexpr InstructionSet baselineInstructionSet = []
    {
        auto baseline = InstructionSet::portable;

       #define ONDRAVELL_BASELINE(name, machine, fallback, onEveryProcessor, processorCheck) \
        if (ONDRAVELL_ON_##machine (onEveryProcessor, false)) baseline = InstructionSet::name;
        ONDRAVELL_INSTRUCTION_SETS (ONDRAVELL_BASELINE)
       #undef ONDRAVELL_BASELINE

        return baseline;
    }();

    /** True if this build has the set's kernels and this processor runs them. */
    bool isSupported (InstructionSet) noexcept;

    /** The fastest supported set: the last of the list this processor runs. */
    InstructionSet getBestInstructionSet() noexcept;

    const char* getName (InstructionSet) noexcept;
}
