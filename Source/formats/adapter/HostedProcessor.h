#pragma once

#include "plugin/PluginProcessorBase.h"
#include "WrapperMessageThread.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

//==============================================================================
/**
    The processor as our own wrappers (LV2, CLAP) run it: what every such wrapper
    needs around it, in one place.

    It keeps JUCE up and its messages running (WrapperMessageThread) for as long as
    the instance lives, makes the processor knowing which format hosts it, prepares
    it for a channel count, rate and longest block, runs blocks of at most that
    length, and saves and restores the same state blob as every other format. An
    editor a host's UI left open goes before the processor it shows.

    The wrappers see the processor itself only as JUCE's processor, for what their
    format shows of it (its parameters, its editor); the one answer beyond that,
    the dry factor a level meter takes away, comes from here. Nothing of the chain
    is reachable from this header.
*/
class HostedProcessor
{
public:
    explicit HostedProcessor (juce::AudioProcessor::WrapperType);
    ~HostedProcessor();

    juce::AudioProcessor& getProcessor() noexcept     { return *processor; }

    /** Called outside processing; sizes everything process() touches. */
    void prepare (int numChannels, double sampleRate, int maximumBlockLength);
    void release();

    /** Runs one block of at most the prepared length, in place; allocates, locks and
        reads or writes nothing but the block. */
    void process (juce::AudioBuffer<float>& block) noexcept;

    juce::MemoryBlock saveState();

    /** Applies a blob; one that is not ours is ignored and the state stays as it was. */
    void restoreState (const void* data, size_t size);

    /** How long the output goes on after the input stops, in seconds. */
    double getTailSeconds() const;

    /** The factor of the untouched input in the output, as the parameters hold it now;
        for the audio thread too. */
    float getDryFactor() const noexcept;

private:
    static std::unique_ptr<OndravellProcessorBase> createProcessor (juce::AudioProcessor::WrapperType);

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::SharedResourcePointer<WrapperMessageThread> messageThread;
    const std::unique_ptr<OndravellProcessorBase> processor;
    juce::MidiBuffer noMidi;

    JUCE_DECLARE_NON_COPYABLE (HostedProcessor)
};
