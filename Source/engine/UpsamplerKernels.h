#pragma once

/** The upsampler's filter over runs of output samples, one instruction set's at a time. */
namespace upsampler
{
    constexpr int tapsPerPhase = 32;

    /** numOutputs outputs from phase on, the phase wrapping at factor: each one the taps of
        its phase (tapsPerPhase of them, from coefficients + phase * tapsPerPhase) against
        the newest samples, newest first. recent starts at the newest sample before the
        run's first push; every push, when the phase is 0, makes the one before it in
        memory the newest. */
    using StretchKernel = void (*) (const float* coefficients, const float* recent, int phase, int factor,
                                    float* output, int numOutputs) noexcept;

    /** One instruction set's kernels, which give the bits of Upsampler::filter. */
    struct Kernels
    {
        StretchKernel runStretch;
    };

    /** The kernels of each instruction set, where this build has them (InstructionSets.h). */
    Kernels getPortableKernels() noexcept;
    Kernels getAvxKernels() noexcept;
}
