#pragma once

#include "ReverbKernels.h"
#include "../InstructionSets.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace chain
{

//==============================================================================
/**
    A stereo reverb of eight parallel comb filters and four series all-passes per
    channel (the FreeVerb tunings), for the audio thread.

    Its output is bit-identical to juce::Reverb's for the same calls: the same
    float operations in the same order, the same smoothing of the gains, damping
    and feedback, and the same undenormalising. Only the order in which
    independent operations run differs. A block is worked through in sub-blocks:
    the smoothed settings are laid out per sample first; the eight combs of a
    channel then run side by side in the lanes of a vector register, a few
    samples at a time, read from and written to their delay lines in runs that
    need no wrap; their outputs are summed along time in the comb order; and each
    all-pass runs along time, a vector of consecutive samples at once, which its
    delay (longer than a vector) allows.

    The kernels are chosen at run time from what the processor offers (KernelTable.h),
    so the plug-in runs on any processor of its architecture; the portable ones, one
    sample and one line at a time, give the same bits on any machine.
*/
class FreeverbReverb
{
public:
    /** The settings, with juce::Reverb's defaults. */
    struct Parameters
    {
        float roomSize   = 0.5f;
        float damping    = 0.5f;
        float wetLevel   = 0.33f;
        float dryLevel   = 0.4f;
        float width      = 1.0f;
        float freezeMode = 0.0f;   // frozen from 0.5 on
    };

    //==============================================================================
    /** How room size and damping become the combs' feedback and damping factor. */
    static constexpr float roomScale = 0.28f, roomOffset = 0.7f, dampScale = 0.4f;

    /** The longest comb line (the right channel's last), as a time: the same at any rate. */
    static constexpr double longestCombSeconds = (1617.0 + 23.0) / 44100.0;

    /** The combs' feedback for a room size, as setParameters computes it (here in double
        precision), and the room size that gives a feedback. */
    static constexpr double feedbackFor (float roomSize) noexcept       { return (double) roomSize * roomScale + roomOffset; }
    static constexpr double roomSizeFor (double feedbackLevel) noexcept { return (feedbackLevel - roomOffset) / roomScale; }

    /** The damping setting that gives the combs' low-pass a damping factor. */
    static constexpr double dampingFor (double dampFactor) noexcept     { return dampFactor / dampScale; }

    /** The damping setting that gives the combs' low-pass, at factor times a rate, the
        corner in hertz that a damping setting gives it at the rate itself: the one-pole's
        pole raised to the power 1 / factor. A factor of 1 returns the damping as it is. */
    static float dampingAtRateMultiple (float damping, int factor) noexcept
    {
        if (factor <= 1)
            return damping;

        return (float) dampingFor (std::pow ((double) damping * dampScale, 1.0 / factor));
    }

    /** How long the reverb takes to fall by a number of decibels once its input stops:
        its longest loop, repeated until the feedback has taken that much off. Zero for
        a room whose combs do not feed back. */
    static double decaySeconds (float roomSize, double decibels) noexcept
    {
        const auto feedbackLevel = feedbackFor (roomSize);
        return feedbackLevel > 0.0 ? decibels / (-20.0 * std::log10 (feedbackLevel)) * longestCombSeconds : 0.0;
    }

    //==============================================================================
    /** The default settings at 44100 Hz, with the fastest kernels the processor runs. */
    FreeverbReverb();

    /** Runs with a given instruction set's kernels from now on; it must be supported. */
    void setInstructionSet (kernels::InstructionSet) noexcept;
    kernels::InstructionSet getInstructionSet() const noexcept    { return instructionSet; }

    /** Takes new settings; the gains, damping and feedback glide to them over 10 ms. */
    void setParameters (const Parameters&) noexcept;

    /** Sizes the delay lines for a sample rate (allocates when a size changes) and clears them. */
    void setSampleRate (double sampleRate);

    /** Silences the delay lines (their positions stay where they are). */
    void reset() noexcept;

    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;

    //==============================================================================
    static constexpr int numChannels = 2;

private:
    /** juce::SmoothedValue<float>'s linear ramp, step for step. */
    class Ramp
    {
    public:
        void reset (double sampleRate, double seconds) noexcept
        {
            stepsToTarget = (int) std::floor (seconds * sampleRate);
            setCurrentAndTarget (target);
        }

        void setTarget (float newValue) noexcept
        {
            if (newValue == target)
                return;

            if (stepsToTarget <= 0)
            {
                setCurrentAndTarget (newValue);
                return;
            }

            target = newValue;
            countdown = stepsToTarget;
            step = (target - current) / (float) countdown;
            numFilledWithTarget = 0;
        }

        float next() noexcept
        {
            if (countdown <= 0)
                return target;

            --countdown;

            if (countdown > 0)
                current += step;
            else
                current = target;

            return current;
        }

        /** next() for each of numSamples samples, into values, which must be the same
            array on every call: a settled ramp leaves what it already wrote there. */
        void fill (float* values, int numSamples) noexcept
        {
            if (countdown <= 0 && numSamples <= numFilledWithTarget)
                return;

            int i = 0;

            for (; i < numSamples && countdown > 0; ++i)
                values[i] = next();

            for (int j = i; j < numSamples; ++j)
                values[j] = target;

            numFilledWithTarget = i == 0 ? std::max (numFilledWithTarget, numSamples) : 0;
        }

    private:
        void setCurrentAndTarget (float value) noexcept
        {
            target = current = value;
            countdown = 0;
            numFilledWithTarget = 0;
        }

        float current = 0.0f, target = 0.0f, step = 0.0f;
        int countdown = 0, stepsToTarget = 0;
        int numFilledWithTarget = 0;   // how many values from the start of the array are target
    };

    static bool isFrozen (float freezeMode) noexcept    { return freezeMode >= 0.5f; }
    void chooseKernels() noexcept;

    // The longest piece the settings are laid out for at once.
    static constexpr int subBlockSize = 256;

    kernels::InstructionSet instructionSet = kernels::InstructionSet::portable;
    reverb::Kernels run {};

    float inputGain = 0.015f;
    reverb::Channel channels[numChannels];
    std::vector<float> storage;
    Ramp damping, feedback, dryGain, wetGain1, wetGain2;

    alignas (32) float inputs[subBlockSize], damps[subBlockSize], feedbacks[subBlockSize];
    alignas (32) float dries[subBlockSize], wets1[subBlockSize], wets2[subBlockSize];
    alignas (32) float sums[numChannels][subBlockSize];

    FreeverbReverb (const FreeverbReverb&) = delete;
    FreeverbReverb& operator= (const FreeverbReverb&) = delete;
};

} // namespace chain
