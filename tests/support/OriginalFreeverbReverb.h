#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

//==============================================================================
/**
    The reverb as the chain ran it one sample and one delay line at a time, kept
    as the reference that chain::FreeverbReverb must match bit for bit, and as the
    baseline of its benchmark.

    Its output is bit-identical to juce::Reverb's for the same calls: the same
    float operations in the same order, the same smoothing of the gains, damping
    and feedback, and the same undenormalising. What differs is only how a delay
    line steps its index: by a compare instead of an integer modulo per line and
    sample.
*/
class OriginalFreeverbReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    static constexpr float roomScale = 0.28f, roomOffset = 0.7f, dampScale = 0.4f;

    OriginalFreeverbReverb()
    {
        setParameters (Parameters());
        setSampleRate (44100.0);
    }

    /** Takes new settings; the gains, damping and feedback glide to them over 10 ms. */
    void setParameters (const Parameters& newParams) noexcept
    {
        const float wet = newParams.wetLevel * 3.0f;

        dryGain .setTargetValue (newParams.dryLevel * 2.0f);
        wetGain1.setTargetValue (0.5f * wet * (1.0f + newParams.width));
        wetGain2.setTargetValue (0.5f * wet * (1.0f - newParams.width));

        const bool frozen = isFrozen (newParams.freezeMode);
        inputGain = frozen ? 0.0f : 0.015f;

        damping .setTargetValue (frozen ? 0.0f : newParams.damping * dampScale);
        feedback.setTargetValue (frozen ? 1.0f : newParams.roomSize * roomScale + roomOffset);
    }

    /** Sizes the delay lines for a sample rate (allocates when a size changes) and clears them. */
    void setSampleRate (double sampleRate)
    {
        jassert (sampleRate > 0);

        static constexpr int combTunings[]    = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44100 Hz
        static constexpr int allPassTunings[] = { 556, 441, 341, 225 };
        constexpr int stereoSpread = 23;

        const auto rate = (int) sampleRate;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto spread = channel * stereoSpread;

            for (int i = 0; i < numCombs; ++i)
                comb[channel][i].setSize ((rate * (combTunings[i] + spread)) / 44100);

            for (int i = 0; i < numAllPasses; ++i)
                allPass[channel][i].setSize ((rate * (allPassTunings[i] + spread)) / 44100);
        }

        constexpr double smoothingSeconds = 0.01;

        for (auto* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
            value->reset (sampleRate, smoothingSeconds);
    }

    /** Silences the delay lines (their positions stay where they are). */
    void reset() noexcept
    {
        for (auto& channel : comb)
            for (auto& line : channel)
                line.clear();

        for (auto& channel : allPass)
            for (auto& line : channel)
                line.clear();
    }

    void processStereo (float* left, float* right, int numSamples) noexcept
    {
        jassert (left != nullptr && right != nullptr);

        for (int i = 0; i < numSamples; ++i)
        {
            const float input = (left[i] + right[i]) * inputGain;
            const float damp = damping.getNextValue();
            const float feedbackLevel = feedback.getNextValue();

            float outL = 0, outR = 0;

            for (int j = 0; j < numCombs; ++j)
            {
                outL += comb[0][j].process (input, damp, feedbackLevel);
                outR += comb[1][j].process (input, damp, feedbackLevel);
            }

            for (int j = 0; j < numAllPasses; ++j)
            {
                outL = allPass[0][j].process (outL);
                outR = allPass[1][j].process (outR);
            }

            const float dry  = dryGain.getNextValue();
            const float wet1 = wetGain1.getNextValue();
            const float wet2 = wetGain2.getNextValue();

            left[i]  = outL * wet1 + outR * wet2 + left[i]  * dry;
            right[i] = outR * wet1 + outL * wet2 + right[i] * dry;
        }
    }

    void processMono (float* samples, int numSamples) noexcept
    {
        jassert (samples != nullptr);

        for (int i = 0; i < numSamples; ++i)
        {
            const float input = samples[i] * inputGain;
            const float damp = damping.getNextValue();
            const float feedbackLevel = feedback.getNextValue();

            float output = 0;

            for (int j = 0; j < numCombs; ++j)
                output += comb[0][j].process (input, damp, feedbackLevel);

            for (int j = 0; j < numAllPasses; ++j)
                output = allPass[0][j].process (output);

            const float dry  = dryGain.getNextValue();
            const float wet1 = wetGain1.getNextValue();

            samples[i] = output * wet1 + samples[i] * dry;
        }
    }

private:
    static bool isFrozen (float freezeMode) noexcept    { return freezeMode >= 0.5f; }

    //==============================================================================
    /** A circular buffer whose read and write position advance together, one step per sample. */
    class DelayLine
    {
    public:
        void setSize (int newSize)
        {
            if (newSize != size)
            {
                position = 0;
                buffer.malloc ((size_t) newSize);
                size = newSize;
            }

            buffer.clear ((size_t) size);
        }

        void clearBuffer() noexcept             { buffer.clear ((size_t) size); }

        float read() const noexcept             { return buffer[position]; }

        void writeAndAdvance (float value) noexcept
        {
            buffer[position] = value;

            if (++position == size)
                position = 0;
        }

    private:
        juce::HeapBlock<float> buffer;
        int size = 0, position = 0;
    };

    class CombFilter
    {
    public:
        void setSize (int size)         { line.setSize (size); last = 0; }
        void clear() noexcept           { line.clearBuffer(); last = 0; }

        float process (float input, float damp, float feedbackLevel) noexcept
        {
            const float output = line.read();
            last = (output * (1.0f - damp)) + (last * damp);
            JUCE_UNDENORMALISE (last);

            float fedBack = input + (last * feedbackLevel);
            JUCE_UNDENORMALISE (fedBack);
            line.writeAndAdvance (fedBack);

            return output;
        }

    private:
        DelayLine line;
        float last = 0;
    };

    class AllPassFilter
    {
    public:
        void setSize (int size)         { line.setSize (size); }
        void clear() noexcept           { line.clearBuffer(); }

        float process (float input) noexcept
        {
            const float delayed = line.read();

            float fedBack = input + (delayed * 0.5f);
            JUCE_UNDENORMALISE (fedBack);
            line.writeAndAdvance (fedBack);

            return delayed - input;
        }

    private:
        DelayLine line;
    };

    static constexpr int numCombs = 8, numAllPasses = 4, numChannels = 2;

    float inputGain = 0.015f;
    CombFilter comb[numChannels][numCombs];
    AllPassFilter allPass[numChannels][numAllPasses];
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OriginalFreeverbReverb)
};
