/*
 * Builds the processor for one wrapper format and forwards the wrapper's calls to it. prepare()
 * has to come before process(), because it sets the channel count, rate and block length the
 * processor works with. State passes as an opaque blob through saveState() and restoreState().
 */
#include "HostedProcessor.h"

#include <limits>

HostedProcessor::HostedProcessor (juce::AudioProcessor::WrapperType wrapperType)
    : processor (createProcessor (wrapperType))
{
}

HostedProcessor::~HostedProcessor()
{
    // The editor, if a UI left one, goes before the processor it shows.
    if (auto* editor = processor->getActiveEditor())
    {
        // Clears the processor's active-editor pointer, which would otherwise dangle after the
        // delete.
        processor->editorBeingDeleted (editor);
        delete editor;
    }
}

std::unique_ptr<OndravellProcessorBase> HostedProcessor::createProcessor (juce::AudioProcessor::WrapperType wrapperType)
{
    // The processor learns which format hosts it when it is made.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapperType;
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapperType);
    auto made = OndravellProcessorBase::create();
    // The processor's constructor reads the type during create(); resetting it keeps a processor
    // made later from inheriting this format.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return made;
}

void HostedProcessor::prepare (int numChannels, double sampleRate, int maximumBlockLength)
{
    processor->setPlayConfigDetails (numChannels, numChannels, sampleRate, maximumBlockLength);
    processor->prepareToPlay (sampleRate, maximumBlockLength);
}

void HostedProcessor::release()
{
    processor->releaseResources();
}

void HostedProcessor::process (juce::AudioBuffer<float>& block) noexcept
{
    processor->processBlock (block, noMidi);
}

juce::MemoryBlock HostedProcessor::saveState()
{
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    return blob;
}

void HostedProcessor::restoreState (const void* data, size_t size)
{
    // JUCE takes the size as an int, so anything above 2147483647 is cut to that instead of
    // turning negative.
    processor->setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
}

double HostedProcessor::getTailSeconds() const
{
    return processor->getTailLengthSeconds();
}

float HostedProcessor::getDryFactor() const noexcept
{
    return processor->getDryFactor();
}
