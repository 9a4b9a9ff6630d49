#pragma once

#include "InstructionSets.h"
#include "UpsamplerKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace chain
{

//==============================================================================
/**
    Brings a signal up to a whole multiple of its sample rate: after each sample
    pushed, factor samples at the higher rate are read, one per phase. A polyphase
    low-pass (a Kaiser-windowed sinc cut at the lower rate's Nyquist frequency) fills
    in between, so the higher rate holds the signal's spectrum and nothing above
    it: images of the lower rate are at least 80 dB down from a little above its
    Nyquist frequency on.

    The output runs tapsPerPhase / 2 samples of the lower rate behind the input.
    prepare() allocates; push(), sampleAt() and process() allocate nothing.
*/
class Upsampler
{
public:
    static constexpr int tapsPerPhase = upsampler::tapsPerPhase;

    /** Designs the filter for a factor (1 or more) and clears the history. */
    void prepare (int newFactor)
    {
        factor = std::max (1, newFactor);
        coefficients.assign ((size_t) (factor * tapsPerPhase), 0.0f);

        const auto length = factor * tapsPerPhase;
        const auto centre = 0.5 * (length - 1);
        constexpr double beta = 8.0;   // about 80 dB down in the stop band

        std::vector<double> prototype ((size_t) length);

        for (int n = 0; n < length; ++n)
        {
            const auto x = (n - centre) / factor;
            const auto sinc = x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
            const auto r = (n - centre) / (0.5 * length);
            prototype[(size_t) n] = sinc * besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
        }

        // Phase p reads the history against taps p, p + factor, p + 2 factor, ..., each
        // phase scaled to a gain of exactly 1 at 0 Hz.
        for (int phase = 0; phase < factor; ++phase)
        {
            auto sum = 0.0;

            for (int k = 0; k < tapsPerPhase; ++k)
                sum += prototype[(size_t) (phase + k * factor)];

            for (int k = 0; k < tapsPerPhase; ++k)
                coefficients[(size_t) (phase * tapsPerPhase + k)] = (float) (prototype[(size_t) (phase + k * factor)] / sum);
        }

        reset();
    }

    /** Makes process() run a given instruction set's kernel, which must be supported,
        rather than the fastest this processor runs: for comparing them. */
    void setInstructionSet (kernels::InstructionSet) noexcept;

    void reset() noexcept
    {
        history.fill (0.0f);
        position = 0;
    }

    int getFactor() const noexcept     { return factor; }

    /** Takes the other's history; both must be prepared for the same factor. */
    void copyHistoryFrom (const Upsampler& other) noexcept
    {
        history = other.history;
        position = other.position;
    }

    /** True when this upsampler would turn any input into the same bits as the other. */
    bool isInTheSameStateAs (const Upsampler& other) const noexcept
    {
        return factor == other.factor && position == other.position && history == other.history
            && coefficients == other.coefficients;
    }

    /** The next sample at the lower rate. */
    void push (float sample) noexcept
    {
        // Every sample is written twice, a window apart, so that the newest tapsPerPhase
        // always lie in one run of memory, oldest first.
        position = position == 0 ? tapsPerPhase - 1 : position - 1;
        history[(size_t) position] = sample;
        history[(size_t) (position + tapsPerPhase)] = sample;
    }

    /** Output sample number phase (0 to factor - 1) after the last push. */
    float sampleAt (int phase) const noexcept
    {
        return filter (coefficients.data() + phase * tapsPerPhase, history.data() + position);
    }

    /** A run of output samples, to the bit what this would give: for each of numOutputs
        outputs, a push of the next of pushed when phase is 0, then sampleAt (phase), the
        phase moving on and wrapping at the factor. pushed holds every sample that the run
        pushes; phase is left where the run ends.

        Kept apart from the pushes, the filter runs on whole runs at once, with the kernel
        of the fastest instruction set the processor runs, rather than between the steps
        of the recursions that make the lower rate's samples.
    */
    void process (const float* pushed, int& phase, float* output, int numOutputs) noexcept;

    /** One output: the taps against the newest samples, newest first. Eight running sums
        side by side, whose operations every vector width repeats in the same order. */
    static float filter (const float* taps, const float* recent) noexcept
    {
        std::array<float, 8> sums {};

        for (int k = 0; k < tapsPerPhase; k += 8)
            for (int lane = 0; lane < 8; ++lane)
                sums[(size_t) lane] += taps[k + lane] * recent[k + lane];

        return ((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7]));
    }

private:
    static constexpr double pi = 3.14159265358979323846;

    static double besselI0 (double x) noexcept
    {
        auto sum = 1.0, term = 1.0;

        for (int k = 1; k < 40; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }

        return sum;
    }

    // The most samples one stretch of process() pushes: its newest-first copy of them and
    // the history lives on the stack.
    static constexpr int maxPushesPerStretch = 256;

    static upsampler::StretchKernel getBestStretchKernel() noexcept;

    int factor = 1;
    std::vector<float> coefficients;
    std::array<float, 2 * tapsPerPhase> history {};
    int position = 0;
    upsampler::StretchKernel runStretch = getBestStretchKernel();
};

} // namespace chain
