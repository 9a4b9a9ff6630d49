/*
 * Produces runs of upsampled output by giving a kernel one contiguous, newest-first window of
 * samples. process() cuts a run into stretches that fit a stack buffer, and each stretch leaves
 * the history and phase ready for the next one or for push(). prepare() has to come first, as the
 * coefficients are empty until then.
 */
#include "Upsampler.h"
#include "KernelTable.h"

#include <cassert>

namespace chain
{

//==============================================================================
upsampler::StretchKernel Upsampler::getBestStretchKernel() noexcept
{
    return kernels::getBestTable().upsampler.runStretch;
}

void Upsampler::setInstructionSet (kernels::InstructionSet set) noexcept
{
    assert (kernels::isSupported (set));
    runStretch = kernels::getTable (set).upsampler.runStretch;
}

void Upsampler::process (const float* pushed, int& phase, float* output, int numOutputs) noexcept
{
    while (numOutputs > 0)
    {
        // As many outputs as take at most maxPushesPerStretch pushes.
        const auto firstPush = (factor - phase) % factor;
        const auto numInStretch = std::min (numOutputs, firstPush + maxPushesPerStretch * factor);
        // With factor 4, phase 3 and 10 outputs, one output precedes the first push, and (10 - 1 +
        // 3) / 4 = 3 pushes fall at outputs 1, 5 and 9.
        const auto numPushes = numInStretch > firstPush ? (numInStretch - firstPush + factor - 1) / factor : 0;

        // The stretch's pushes and the history, newest first, in one run of memory.
        std::array<float, maxPushesPerStretch + tapsPerPhase> line;

        for (int j = 0; j < numPushes; ++j)
            line[(size_t) (numPushes - 1 - j)] = pushed[j];

        std::copy (history.begin() + position, history.begin() + position + tapsPerPhase, line.begin() + numPushes);

        runStretch (coefficients.data(), line.data() + numPushes, phase, factor, output, numInStretch);

        // The newest window starts the line even when nothing was pushed. Both copies are
        // rewritten, so push() can carry on from position 0.
        std::copy (line.begin(), line.begin() + tapsPerPhase, history.begin());
        std::copy (line.begin(), line.begin() + tapsPerPhase, history.begin() + tapsPerPhase);
        position = 0;

        phase = (phase + numInStretch) % factor;
        pushed += numPushes;
        output += numInStretch;
        numOutputs -= numInStretch;
    }
}

} // namespace chain
