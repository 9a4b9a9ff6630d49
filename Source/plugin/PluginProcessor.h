#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "PluginProcessorBase.h"
#include "parameters/ChainLimits.h"
#include "parameters/CustomAudioParameters.h"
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

private:
    //==============================================================================
    /** Adds the parameters that the table's rows describe, in host order. Declared
        before the named pointers below, which are bound where they are declared. */
    const bool parametersAdded = addParameters();

public:
    /** The parameters by name, for whoever holds the processor and wants one of them;
        the chain reads them by host index (ChainLimits), so a parameter added later
        needs no pointer here. */
    CustomAudioParameterFloat* attackParam = parameterAt<CustomAudioParameterFloat> (ParameterTable::attack);
    CustomAudioParameterFloat* releaseParam = parameterAt<CustomAudioParameterFloat> (ParameterTable::release);
    CustomAudioParameterDoubleLog* lpPreParam = parameterAt<CustomAudioParameterDoubleLog> (ParameterTable::lpPre);
    CustomAudioParameterDoubleLog* lpPostParam = parameterAt<CustomAudioParameterDoubleLog> (ParameterTable::lpPost);
    CustomAudioParameterDoubleLog* hpPostParam = parameterAt<CustomAudioParameterDoubleLog> (ParameterTable::hpPost);
    CustomAudioParameterFloat* roomSizeParam = parameterAt<CustomAudioParameterFloat> (ParameterTable::roomSize);
    CustomAudioParameterFloat* dampingParam = parameterAt<CustomAudioParameterFloat> (ParameterTable::damping);
    CustomAudioParameterFloat* mixParam = parameterAt<CustomAudioParameterFloat> (ParameterTable::mix);
    CustomAudioParameterFloat* widthParam = parameterAt<CustomAudioParameterFloat> (ParameterTable::width);
    CustomAudioParameterFloat* panParam = parameterAt<CustomAudioParameterFloat> (ParameterTable::pan);
    CustomAudioParameterFloat* wetParam = parameterAt<CustomAudioParameterFloat> (ParameterTable::wet);
    CustomAudioParameterFloat* gainParam = parameterAt<CustomAudioParameterFloat> (ParameterTable::gain);

private:
    //==============================================================================
    bool addParameters();
    template <typename ParameterType>
    ParameterType* parameterAt (int hostIndex) const;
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
