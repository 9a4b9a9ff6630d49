/*
 * Feeds the scaled input to each channel's parallel combs, runs their sum through the all-passes
 * in series and mixes the result with the dry signal. setParameters gives the ramps their targets;
 * the process methods lay the ramps out per sample, a sub-block at a time, and pass the arrays to
 * the kernels in run. The delay lines share one buffer, storage, which setSampleRate sizes; the
 * kernel choice depends on their lengths, so it is made again there.
 */
#include "FreeverbReverb.h"
#include "../KernelTable.h"

#include <cassert>

namespace chain
{

//==============================================================================
FreeverbReverb::FreeverbReverb()
{
    // Parameters come before the rate: with no step count yet, the ramps jump to their targets.
    // setSampleRate then gives the lines their memory and settles the kernels.
    setInstructionSet (kernels::getBestInstructionSet());
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void FreeverbReverb::setInstructionSet (kernels::InstructionSet newSet) noexcept
{
    assert (kernels::isSupported (newSet));
    instructionSet = newSet;
    chooseKernels();
}

void FreeverbReverb::chooseKernels() noexcept
{
    // A vector's samples must lie at distinct places of every line: at rates so low that
    // a line is shorter than a vector, narrower vectors take over (one sample at a time
    // for lines shorter than four samples).
    auto shortestLine = channels[0].combs[0].size;

    for (auto& channel : channels)
    {
        for (auto& line : channel.combs)
            shortestLine = std::min (shortestLine, line.size);

        for (auto& line : channel.allPasses)
            shortestLine = std::min (shortestLine, line.size);
    }

    // Each set's fallback has kernels as wide as its own or narrower, down to the portable ones.
    auto usable = instructionSet;

    // At 44100 Hz the shortest line is the all-pass of 225 samples. At 1000 Hz it is 225 * 1000 /
    // 44100 = 5, so vectors of eight give way to narrower ones. instructionSet keeps the requested
    // set for the next choice.
    while (usable != kernels::InstructionSet::portable && kernels::getTable (usable).reverb.vectorSize > shortestLine)
        usable = kernels::getFallback (usable);

    run = kernels::getTable (usable).reverb;
}

void FreeverbReverb::setParameters (const Parameters& newParams) noexcept
{
    const float wet = newParams.wetLevel * 3.0f;

    dryGain .setTarget (newParams.dryLevel * 2.0f);
    // The two gains add up to wet. Width 1 gives wet and 0, so the channels stay apart; width 0
    // gives half of wet to both, so the wet signal is the same on both sides.
    wetGain1.setTarget (0.5f * wet * (1.0f + newParams.width));
    wetGain2.setTarget (0.5f * wet * (1.0f - newParams.width));

    const bool frozen = isFrozen (newParams.freezeMode);
    // Frozen combs take no input, lose nothing to damping and feed back at 1, so what they hold
    // keeps circulating. inputGain has no ramp and switches at once.
    inputGain = frozen ? 0.0f : 0.015f;

    damping .setTarget (frozen ? 0.0f : newParams.damping * dampScale);
    feedback.setTarget (frozen ? 1.0f : newParams.roomSize * roomScale + roomOffset);
}

void FreeverbReverb::setSampleRate (double sampleRate)
{
    assert (sampleRate > 0);

    static constexpr int combTunings[]    = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44100 Hz
    static constexpr int allPassTunings[] = { 556, 441, 341, 225 };
    constexpr int stereoSpread = 23;

    const auto rate = (int) sampleRate;
    // Integer division rounds down: 1116 at 48000 Hz gives 1214. The minimum of 1 keeps a line
    // from being empty at very low rates.
    const auto sizeAt = [rate] (int tuning) { return std::max (1, (rate * tuning) / 44100); };

    // A line whose length changes starts again from its beginning; all of them are cleared.
    size_t total = 0;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto spread = c * stereoSpread;
        auto& channel = channels[c];

        const auto resize = [&total] (reverb::Line& line, int newSize)
        {
            if (newSize != line.size)
                line.position = 0;

            line.size = newSize;
            total += (size_t) newSize;
        };

        for (int j = 0; j < reverb::numCombs; ++j)
            resize (channel.combs[j], sizeAt (combTunings[j] + spread));

        for (int j = 0; j < reverb::numAllPasses; ++j)
            resize (channel.allPasses[j], sizeAt (allPassTunings[j] + spread));
    }

    // The buffer is sized once, before pointers into it are taken, since assign may move it.
    storage.assign (total, 0.0f);
    auto* next = storage.data();

    for (auto& channel : channels)
    {
        for (auto& line : channel.combs)
        {
            line.data = next;
            next += line.size;
        }

        for (auto& line : channel.allPasses)
        {
            line.data = next;
            next += line.size;
        }

        std::fill (std::begin (channel.last), std::end (channel.last), 0.0f);
    }

    chooseKernels();

    constexpr double smoothingSeconds = 0.01;

    // This ends a glide at its target and sets the new step count, 480 at 48000 Hz.
    for (auto* ramp : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        ramp->reset (sampleRate, smoothingSeconds);
}

// The ramps are left alone, so a glide under way continues.
void FreeverbReverb::reset() noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);

    for (auto& channel : channels)
        std::fill (std::begin (channel.last), std::end (channel.last), 0.0f);
}

//==============================================================================
void FreeverbReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    assert (left != nullptr && right != nullptr);

    for (int start = 0; start < numSamples; start += subBlockSize)
    {
        const auto n = std::min (subBlockSize, numSamples - start);
        auto* l = left + start;
        auto* r = right + start;

        for (int i = 0; i < n; ++i)
            inputs[i] = (l[i] + r[i]) * inputGain;

        // Each ramp keeps to its own array, because fill skips values it has already written
        // there.
        damping.fill (damps, n);
        feedback.fill (feedbacks, n);
        dryGain.fill (dries, n);
        wetGain1.fill (wets1, n);
        wetGain2.fill (wets2, n);

        reverb::Channel* const both[] = { &channels[0], &channels[1] };
        float* const outputs[] = { sums[0], sums[1] };
        run.stereoCombs (both, inputs, damps, feedbacks, outputs, n);

        // In series and in place: each all-pass reads what the one before it left in sums.
        for (int c = 0; c < numChannels; ++c)
            for (auto& line : channels[c].allPasses)
                run.allPass (line, sums[c], n);

        const auto* outL = sums[0];
        const auto* outR = sums[1];

        for (int i = 0; i < n; ++i)
        {
            const float dry = dries[i], wet1 = wets1[i], wet2 = wets2[i];
            const float newLeft  = outL[i] * wet1 + outR[i] * wet2 + l[i] * dry;
            const float newRight = outR[i] * wet1 + outL[i] * wet2 + r[i] * dry;
            l[i] = newLeft;
            r[i] = newRight;
        }
    }
}

// Only the first channel's lines advance; the second's keep their contents and positions for the
// next stereo call.
void FreeverbReverb::processMono (float* samples, int numSamples) noexcept
{
    assert (samples != nullptr);

    for (int start = 0; start < numSamples; start += subBlockSize)
    {
        const auto n = std::min (subBlockSize, numSamples - start);
        auto* s = samples + start;

        for (int i = 0; i < n; ++i)
            inputs[i] = s[i] * inputGain;

        // The mono path never moves the second wet gain.
        damping.fill (damps, n);
        feedback.fill (feedbacks, n);
        dryGain.fill (dries, n);
        wetGain1.fill (wets1, n);

        reverb::Channel* const first[] = { &channels[0] };
        float* const output[] = { sums[0] };
        run.monoCombs (first, inputs, damps, feedbacks, output, n);

        for (auto& line : channels[0].allPasses)
            run.allPass (line, sums[0], n);

        for (int i = 0; i < n; ++i)
            s[i] = sums[0][i] * wets1[i] + s[i] * dries[i];
    }
}

} // namespace chain
