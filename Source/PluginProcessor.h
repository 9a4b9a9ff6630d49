#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "parameters/CustomAudioParameters.h"
#include "dsp/EnvelopeNoise.h"
#include "dsp/FreeverbReverb.h"
#include "dsp/PartitionedConvolver.h"

#include <atomic>

//==============================================================================
/**
    The plug-in's processor: twelve parameters and the chain that turns the
    first input channel into envelope-following snare rattle.

    Parameter changes from any thread only store a value and raise
    parametersChanged; the audio thread picks them up at the start of its next
    block. WET, PAN and GAIN are read directly while a block runs.
*/
class OndravellAudioProcessor  : public juce::AudioProcessor
{
public:
    OndravellAudioProcessor();

    /** Builds the processor with another convolution layout, so that benchmarks can
        compare the whole chain against the plain uniformly partitioned design. */
    explicit OndravellAudioProcessor (PartitionedConvolver::Layout convolverLayout);
    ~OndravellAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** Makes the rattle reproducible for offline rendering. Call it before processing
        starts, never while the audio thread runs. */
    void setNoiseSeed (juce::int64 seed);

    /** How long the output goes on after the input stops at a sample rate, for the
        current settings; getTailLengthSeconds() gives it at the prepared rate. */
    double getTailLengthSecondsAt (double sampleRate) const;

    /** The factor of the untouched input in the output: what the final blend keeps of
        it, times the output gain. */
    float getDryGain() const noexcept;

    /** The envelope follower's current coefficients and state, for inspection. */
    const EnvelopeNoise& getEnvelopeNoise() const noexcept    { return envelopeNoise; }

    //==============================================================================
    CustomAudioParameterFloat* attackParam = nullptr;
    CustomAudioParameterFloat* releaseParam = nullptr;
    CustomAudioParameterDoubleLog* lpPreParam = nullptr;
    CustomAudioParameterDoubleLog* lpPostParam = nullptr;
    CustomAudioParameterDoubleLog* hpPostParam = nullptr;
    CustomAudioParameterFloat* roomSizeParam = nullptr;
    CustomAudioParameterFloat* dampingParam = nullptr;
    CustomAudioParameterFloat* mixParam = nullptr;
    CustomAudioParameterFloat* widthParam = nullptr;
    CustomAudioParameterFloat* panParam = nullptr;
    CustomAudioParameterFloat* wetParam = nullptr;
    CustomAudioParameterFloat* gainParam = nullptr;

private:
    //==============================================================================
    /** The block's channels as the chain sees them: the first, the second when the
        input has one, and whether the output takes a second channel. */
    struct Channels
    {
        float* left;
        float* right;
        bool stereoOut;
    };

    void loadImpulseResponse();

    template <typename ParameterType>
    ParameterType* parameterAt (int hostIndex) const;
    void updateCoefficients();
    void updateFilters (double sampleRate);

    // The chain's steps, in order, over one piece of a block.
    void takeInput (const Channels&, int numSamples) noexcept;
    void convolveFirstChannel (float* left, int numSamples) noexcept;
    void replaceWithEnvelopeNoise (const Channels&, int numSamples) noexcept;
    void bandLimitAndReverberate (const Channels&, int numSamples, int numOutputs) noexcept;
    void blendWithDryAndApplyGain (const Channels&, int numSamples, float gain) noexcept;

    juce::AudioBuffer<float> irBuffer;
    double impulseResponseSampleRate = 44100.0;
    juce::AudioBuffer<float> dryBuffer;

public:
    /** Raised by every parameter change and state restore; the audio thread clears it
        and recomputes the chain's settings. It starts raised so that the first block
        brings every stage into line with the parameters. */
    std::atomic<bool> parametersChanged { true };

private:
    EnvelopeNoise envelopeNoise;
    PartitionedConvolver convolver;
    int convolverLaidOutFor = 0;
    // Set only on the audio thread and in prepareToPlay, so the filters need no lock.
    juce::SingleThreadedIIRFilter preLowPass;
    juce::SingleThreadedIIRFilter postLowPassL, postHighPassL;
    juce::SingleThreadedIIRFilter postLowPassR, postHighPassR;
    chain::FreeverbReverb reverb;
    chain::FreeverbReverb::Parameters reverbParams;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndravellAudioProcessor)
};
