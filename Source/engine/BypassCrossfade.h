#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace chain
{

//==============================================================================
/**
    Going in and out of bypass without a click: the output moves between what the
    chain makes and the untouched input over fadeSeconds, sample by sample.

    The chain keeps running while bypassed, so that its envelope and reverb follow
    the input and the way back fades into the rattle the input has now, not into
    what was left when the bypass began. With no latency, the untouched input is
    the very samples the chain's dry path carries, so the drums stay aligned all
    through the fade.

    prepare() sizes the copy of the input; process() allocates nothing.
*/
class BypassCrossfade
{
public:
    /** Short enough that a host's bypass acts at once, long enough that the step
        between the two signals becomes a ramp rather than a click. */
    static constexpr double fadeSeconds = 0.005;

    /** Allocates: never call it while process() may run. */
    void prepare (double sampleRate, int maximumBlockSize, int numChannels)
    {
        dry.setSize (juce::jmax (1, numChannels), juce::jlimit (1, largestPieceSize, maximumBlockSize));
        fade.reset (sampleRate > 0.0 ? (int) std::lround (sampleRate * fadeSeconds) : 0);
        startsAtTarget = true;
    }

    /** Makes the next block take its side at once, as after prepare(). */
    void startAtTarget() noexcept    { startsAtTarget = true; }

    /** True while the output is between the chain's and the input. */
    bool isFading() const noexcept   { return fade.isSmoothing(); }

    /** Runs one block in place: runChain (buffer) runs the chain over a buffer of the
        block's channels, and bypassed says which side the block moves towards. The
        first numInputs channels carry the input. */
    template <typename RunChain>
    void process (juce::AudioBuffer<float>& buffer, int numInputs, bool bypassed, RunChain&& runChain) noexcept
    {
        if (startsAtTarget)
            fade.setCurrentAndTargetValue (bypassed ? 1.0f : 0.0f);
        else
            fade.setTargetValue (bypassed ? 1.0f : 0.0f);

        startsAtTarget = false;

        // Not bypassed and not fading: the chain's output as it is, bit for bit. A call
        // without samples still hands the chain its parameters.
        if ((! bypassed && ! fade.isSmoothing()) || buffer.getNumSamples() == 0)
        {
            runChain (buffer);
            return;
        }

        const auto numChannels = juce::jmin (numInputs, buffer.getNumChannels(), dry.getNumChannels());
        const auto pieceSize = dry.getNumSamples();

        for (int start = 0; start < buffer.getNumSamples(); start += pieceSize)
        {
            const auto length = juce::jmin (pieceSize, buffer.getNumSamples() - start);

            // Refers to the block's own channels; for so few channels nothing is allocated.
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);

            for (int channel = 0; channel < numChannels; ++channel)
                dry.copyFrom (channel, 0, piece, channel, 0, length);

            runChain (piece);
            fadeTowardsDry (piece, numChannels, length);
        }
    }

private:
    void fadeTowardsDry (juce::AudioBuffer<float>& piece, int numChannels, int length) noexcept
    {
        int i = 0;

        for (; i < length && fade.isSmoothing(); ++i)
        {
            const auto toDry = fade.getNextValue();

            for (int channel = 0; channel < numChannels; ++channel)
            {
                auto* out = piece.getWritePointer (channel);
                out[i] = (1.0f - toDry) * out[i] + toDry * dry.getSample (channel, i);
            }
        }

        // Arrived: bypassed, the input as it came; back in, the chain's output as it is.
        if (i < length && fade.getTargetValue() == 1.0f)
            for (int channel = 0; channel < numChannels; ++channel)
                piece.copyFrom (channel, i, dry, channel, i, length - i);
    }

    // A host block beyond this is faded in pieces of it.
    static constexpr int largestPieceSize = 16384;

    juce::AudioBuffer<float> dry;
    juce::SmoothedValue<float> fade;
    bool startsAtTarget = true;
};

} // namespace chain
