#pragma once

/** The reverb's delay lines and the kernels that run its combs and all-passes. */
namespace reverb
{
    constexpr int numCombs = 8, numAllPasses = 4;

    /** A circular buffer whose read and write position advance together, one step per sample. */
    struct Line
    {
        float* data = nullptr;
        int size = 0, position = 0;
    };

    struct Channel
    {
        Line combs[numCombs];
        alignas (32) float last[numCombs] = {};
        Line allPasses[numAllPasses];
    };

    /** The eight combs of numChannels channels (1 or 2), which share their input, over
        numSamples samples, with the damping and feedback given per sample; writes the
        sum of each channel's comb outputs. */
    using CombKernel = void (*) (Channel* const* channels, const float* input, const float* damp,
                                 const float* feedbackLevel, float* const* sums, int numSamples) noexcept;

    /** One all-pass over numSamples samples, in place. */
    using AllPassKernel = void (*) (Line&, float* samples, int numSamples) noexcept;

    /** One instruction set's kernels, which give the bits of the one-sample code. */
    struct Kernels
    {
        /** Floats per vector: a vector's samples must lie at distinct places of every
            line, so lines shorter than this need narrower kernels. */
        int vectorSize;

        CombKernel monoCombs, stereoCombs;
        AllPassKernel allPass;
    };

    /** The kernels of each instruction set, where this build has them (InstructionSets.h). */
    Kernels getPortableKernels() noexcept;
    Kernels getSse2Kernels() noexcept;
    Kernels getAvxKernels() noexcept;
    Kernels getAvx512Kernels() noexcept;
    Kernels getNeonKernels() noexcept;
}
