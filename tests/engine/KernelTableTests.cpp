/*
 * Checks by function address that the kernels of each file reach the table of their instruction
 * set. Each row pairs a set with the comparison for one kernel family, and the first test expects
 * a supported set to differ there from the set it falls back to. The second test follows the
 * fallbacks from the best set down to portable and expects support at every step.
 */
#include "engine/KernelTable.h"

#include <gtest/gtest.h>

namespace
{
    using kernels::InstructionSet;
    using kernels::Table;

    // One function pointer stands for the whole family: tables that share it count as having the
    // same kernels.
    bool sameConvolution (const Table& a, const Table& b)  { return a.convolution.multiplyAccumulate == b.convolution.multiplyAccumulate; }
    bool sameReverb (const Table& a, const Table& b)       { return a.reverb.stereoCombs == b.reverb.stereoCombs; }
    bool sameUpsampler (const Table& a, const Table& b)    { return a.upsampler.runStretch == b.upsampler.runStretch; }

    struct KernelFile
    {
        InstructionSet set;
        const char* family;
        bool (*same) (const Table&, const Table&);
    };

    // The kernel files there are, written out here rather than read from the build's
    // list, so that a file the build does not take into the table (misnamed, or left out
    // of the sources) shows as its set running its fallback's kernels.
    constexpr KernelFile kernelFiles[] =
    {
        { InstructionSet::sse2,    "convolution", sameConvolution },
        { InstructionSet::sse2,    "reverb",      sameReverb },
        { InstructionSet::avx,     "reverb",      sameReverb },
        { InstructionSet::avx,     "upsampler",   sameUpsampler },
        { InstructionSet::avx2Fma, "convolution", sameConvolution },
        { InstructionSet::avx512,  "reverb",      sameReverb },
        { InstructionSet::neon,    "convolution", sameConvolution },
        { InstructionSet::neon,    "reverb",      sameReverb },
    };
}

TEST (KernelTable, EverySetThisProcessorRunsHasTheKernelsOfItsOwnFiles)
{
    const auto& portable = kernels::getTable (InstructionSet::portable);

    for (const auto& file : kernelFiles)
    {
        SCOPED_TRACE (std::string (kernels::getName (file.set)) + " " + file.family);
        const auto& table = kernels::getTable (file.set);

        if (kernels::isSupported (file.set))
        {
            EXPECT_FALSE (file.same (table, kernels::getTable (kernels::getFallback (file.set))));
        }
        else if (kernels::baselineInstructionSet == InstructionSet::portable)
        {
            // This branch needs a portable baseline, where the table of an unsupported set must
            // hold the portable entries.
            EXPECT_TRUE (file.same (table, portable)) << "a build without SIMD runs the plain kernels alone";
        }
    }
}

TEST (KernelTable, TheBestSetIsSupportedAndSoIsEverySetItFallsBackTo)
{
    // The loop ends only when getFallback arrives at portable, so a cycle among the fallbacks
    // would hang the test.
    for (auto set = kernels::getBestInstructionSet(); set != InstructionSet::portable; set = kernels::getFallback (set))
        EXPECT_TRUE (kernels::isSupported (set)) << kernels::getName (set);

    EXPECT_TRUE (kernels::isSupported (kernels::baselineInstructionSet));
}
