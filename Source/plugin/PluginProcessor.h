#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "PluginProcessorBase.h"
#include "parameters/ChainLimits.h"
#include "engine/RattleChain.h"
#include "engine/BypassCrossfade.h"

#include <atomic>

//==============================================================================
/**
    The plug-in's processor: twelve parameters and the chain that turns the
    first input channel into envelope-following snare rattle.

    Parameter changes from any thread only store a value and raise
    parametersChanged; the audio thread picks them up at the start of its next
    block. WET, PAN and GAIN are read for every block, and the chain ramps to
    them. A host's bypass cross-fades to the untouched input and back.
*/
class OndravellAudioProcessor  : public OndravellProcessorBase
{
public:
    OndravellAudioProcessor();
    ~OndravellAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void reset() override;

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

    /** The chain's settings and final blend as the parameters hold them now. */
    RattleChain::Settings getChainSettings() const noexcept;
    RattleChain::Blend getChainBlend() const noexcept;

    /** The chain itself, for inspection (read it on the thread that processes). */
    const RattleChain& getChain() const noexcept    { return chain; }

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
    template <typename ParameterType>
    ParameterType* parameterAt (int hostIndex) const;
    ChainLimits::Parameters chainParameters() const noexcept;
    void processWithChain (juce::AudioBuffer<float>&) noexcept;

public:
    /** Raised by every parameter change and state restore; the audio thread clears it
        and recomputes the chain's settings. It starts raised so that the first block
        brings every stage into line with the parameters. */
    std::atomic<bool> parametersChanged { true };

private:
    RattleChain chain;
    chain::BypassCrossfade bypassCrossfade;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndravellAudioProcessor)
};
