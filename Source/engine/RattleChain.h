#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

#include "Biquad.h"
#include "EnvelopeNoise.h"
#include "ImpulseResponse.h"
#include "reverb/FreeverbReverb.h"
#include "InputCleaning.h"
#include "convolution/PartitionedConvolver.h"
#include "Upsampler.h"

//==============================================================================
/**
    The signal chain, on its own: the first input channel is convolved with the
    snare response and low-passed, drives an envelope that scales noise, and the
    noise, band-limited and reverberated, is balanced between the channels and
    blended with the untouched input.

    It knows nothing of parameters: it takes plain settings, already made safe
    by whoever read them. prepare() sizes everything the audio thread uses;
    set(), setBlend() and process() allocate nothing, lock nothing and do no I/O.
*/
class RattleChain
{
public:
    /** What the chain recomputes its stages from. Cut-offs may lie above Nyquist;
        the chain keeps the filter designs below it. */
    struct Settings
    {
        float attackMs = 8.0f, releaseMs = 80.0f;
        double lpPreHz = 100.0, lpPostHz = 7000.0, hpPostHz = 450.0;
        float roomSize = 0.0f, damping = 1.0f, mix = 0.1f, width = 0.0f;
    };

    /** The final balance, blend and gain, handed over for every block; the chain moves
        towards a changed one over blendRampSeconds. */
    struct Blend
    {
        float wet = 0.1f, pan = 0.5f, gainDecibels = 0.0f;

        float gain() const noexcept      { return juce::Decibels::decibelsToGain (gainDecibels); }

        /** The factor of the untouched input in the output. */
        float dryGain() const noexcept   { return (1.0f - wet) * gain(); }
    };

    /** The block's channels: the first, the second when the input has one, and how
        many channels the output takes. */
    struct Channels
    {
        float* left;
        float* right;
        int numOutputs;
    };

    //==============================================================================
    /** The lowest rate the chain is designed for. Below about 196 Hz the reverb's
        shortest delay line rounds down to nothing; this leaves a wide margin. */
    static constexpr double minSampleRate = 1000.0;

    /** Well above any rate a host runs at; the reverb sizes its delay lines from the
        rate, so an absurd one would make prepare allocate without bound. */
    static constexpr double maxSampleRate = 1.0e6;

    /** False for rates no stage can be designed for, which some hosts pass while
        setting up: too low, too high, NaN or infinite. */
    static bool isUsableSampleRate (double sampleRate) noexcept
    {
        return sampleRate >= minSampleRate && sampleRate <= maxSampleRate;
    }

    //==============================================================================
    /** Takes the response to convolve with and lays it out for an unknown host block.
        Without samples the convolver stays empty and the chain runs on silence. */
    explicit RattleChain (chain::ImpulseResponse);

    /** Sizes the buffers for blocks of up to maximumBlockSize samples (longer ones are
        processed in pieces), lays the response out for that block and, at a usable
        rate, designs the filters from the last settings and clears the reverb.
        Allocates: never call it while process() may run. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Recomputes the envelope, the filters (keeping their state) and the reverb for
        new settings, at the rate last prepared. The first settings after prepare() or
        startAtTargets() apply at once; later cut-offs move there over
        blendRampSeconds, in steps of cutoffStepSamples. */
    void set (const Settings&) noexcept;

    /** How long WET, PAN and GAIN take to reach a changed value, sample by sample.
        A step in gain spread over 20 ms adds no click even to a low, loud tone (the
        largest step it adds to a full-scale sine is well under the sine's own at
        100 Hz), and the ramp ends before the next block of hosts that automate at
        1024-sample boundaries (23 ms at 44.1 kHz, 21 ms at 48 kHz), so such
        automation comes out as one continuous line rather than steps. Longer ramps
        would make a knob or an automated mute lag audibly behind the beat. */
    static constexpr double blendRampSeconds = 0.02;

    /** Takes the blend to move towards. The first one after prepare() or
        startAtTargets() is taken at once, so a setting that never changes is
        applied from the first sample as it is. */
    void setBlend (const Blend& newBlend) noexcept
    {
        // Hosts hand the same blend block after block; the gain's power of ten is worked
        // out again only when it changes.
        if (std::memcmp (&newBlend.gainDecibels, &blend.gainDecibels, sizeof (float)) != 0)
            blendGain = newBlend.gain();

        blend = newBlend;

        if (blendStartsAtTarget)
        {
            wetRamp.setCurrentAndTargetValue (blend.wet);
            panRamp.setCurrentAndTargetValue (blend.pan);
            gainRamp.setCurrentAndTargetValue (blendGain);
        }
        else
        {
            wetRamp.setTargetValue (blend.wet);
            panRamp.setTargetValue (blend.pan);
            gainRamp.setTargetValue (blendGain);
        }
    }

    /** Makes the next blend and cut-offs handed over apply at once, as after prepare():
        for a host that stops processing and starts again from elsewhere. */
    void startAtTargets() noexcept          { blendStartsAtTarget = filtersStartAtTarget = true; }

    /** A changed cut-off moves there over the same time as the blend, in steps of
        this many samples: one step for the whole of a long block would shake the
        filters' state into a click (up to 40 dB above the band's own energy far
        above a low LP_POST at blocks of 4096), while steps this short sound as a
        smooth sweep. */
    static constexpr int cutoffStepSamples = 64;

    /** True while WET, PAN or GAIN is still moving towards the last blend. */
    bool isBlendMoving() const noexcept
    {
        return wetRamp.isSmoothing() || panRamp.isSmoothing() || gainRamp.isSmoothing();
    }

    /** Runs the chain in place over numSamples samples of the channels, in five steps:
        take the input, convolve the first channel, replace both with band-limited
        envelope noise, reverberate, blend with the dry input and apply the gain. */
    void process (const Channels&, int numSamples) noexcept;

    /** Makes the rattle reproducible; call it before processing starts. */
    void setNoiseSeed (juce::int64 seed) noexcept       { envelopeNoise.random.setSeed (seed); }

    //==============================================================================
    /** How long the output goes on after the input stops, at a sample rate and for
        some settings: the response's length, the envelope's release down by 100 dB
        and, when the reverb is mixed in, its decay by 100 dB. */
    double getTailSeconds (const Settings&, double sampleRate) const noexcept;

    /** The rate the response was recorded at. */
    double getImpulseResponseSampleRate() const noexcept    { return impulseResponseSampleRate; }

    /** How many input samples were not finite (and counted as silence) so far. */
    std::int64_t getNumNonFiniteInputSamples() const noexcept   { return inputCleaning.getNumNonFinite(); }

    /** The envelope follower's current coefficients and state, for inspection. */
    const chain::EnvelopeNoise& getEnvelopeNoise() const noexcept  { return envelopeNoise; }

private:
    //==============================================================================
    // The three cut-offs as the filters are designed for them, below Nyquist.
    struct Cutoffs
    {
        double lpPre = 0.0, lpPost = 0.0, hpPost = 0.0;
        bool operator== (const Cutoffs& other) const noexcept  { return lpPre == other.lpPre && lpPost == other.lpPost && hpPost == other.hpPost; }
    };

    void updateFilters() noexcept;
    void designFilters (const Cutoffs&) noexcept;
    void stepCutoffs() noexcept;
    void replaceWithNoiseAsCutoffsMove (const Channels&, int numSamples) noexcept;
    void layOutResponseFor (int interpolationFactor);

    // The steps, in order, over one piece of a block.
    void takeInput (const Channels&, int numSamples) noexcept;
    void convolveFirstChannel (float* left, int numSamples) noexcept;
    void replaceWithBandLimitedNoise (const Channels&, int numSamples) noexcept;
    template <bool filtersHaveCoefficients>
    void replaceWithBandLimitedNoise (const Channels&, int numSamples) noexcept;
    void replaceWithNoiseMadeAtBaseRate (const Channels&, int numSamples) noexcept;
    void reverberate (const Channels&, int numSamples) noexcept;
    void blendWithDryAndApplyGain (const Channels&, int numSamples) noexcept;
    int blendWhileMoving (const Channels&, int numSamples) noexcept;

    //==============================================================================
    juce::AudioBuffer<float> irBuffer;
    double impulseResponseSampleRate;
    juce::AudioBuffer<float> dryBuffer;

    // The noise at the base rate, before it is brought up to the full rate: at most one
    // sample for every sample of a piece.
    juce::AudioBuffer<float> baseRateBuffer;
    chain::InputCleaning inputCleaning;

    // The rate the stages were last designed for; 0 until a usable one is prepared.
    double sampleRate = 0.0;
    Settings settings;
    Blend blend;
    float blendGain = blend.gain();

    // WET, PAN and the gain as a factor, on their way to the blend's, on one ramp length.
    juce::SmoothedValue<float> wetRamp { blend.wet }, panRamp { blend.pan }, gainRamp { blendGain };
    bool blendStartsAtTarget = true;

    chain::EnvelopeNoise envelopeNoise;
    PartitionedConvolver convolver;
    int convolverLaidOutFor = 0;

    // How many times the response's samples are multiplied at the rate last prepared; the
    // rate divided by it is the one the chain sounds as, and makes its noise at.
    int responseFactor = 1;
    double getBaseRate() const noexcept     { return sampleRate / responseFactor; }
    chain::Upsampler upsamplerL, upsamplerR;
    int basePhase = 0;

    // The cut-offs last designed, and while they move, where from and to, the steps
    // left and the samples until the next one.
    Cutoffs designedCutoffs, cutoffsFrom, cutoffsTo;
    int cutoffStepsLeft = 0, samplesToNextCutoffStep = 0;
    bool filtersStartAtTarget = true;

    chain::Biquad preLowPass;
    chain::Biquad postLowPassL, postHighPassL;
    chain::Biquad postLowPassR, postHighPassR;
    chain::FreeverbReverb reverb;
    chain::FreeverbReverb::Parameters reverbParams;
    float baseRateDamping = reverbParams.damping;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RattleChain)
};
