/*
 * Lets tests record a processor's parameter notifications, reach its parameters by index and frame
 * XML text as a state blob.
 */
#pragma once

#include "plugin/PluginProcessor.h"
#include "plugin/state/StateBlob.h"

#include <gtest/gtest.h>

/** Counts the parameter notifications a host would receive. */
struct HostNotificationCounter  : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override   { ++calls; indices.add (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override        {}

    int calls = 0;
    /* In order of arrival, repeats kept, so its size equals calls. */
    juce::Array<int> indices;
};

inline CustomAudioParameterGeneral& parameterAt (OndravellAudioProcessor& processor, int index)
{
    /* The index must name a CustomAudioParameterGeneral: for other types the cast gives null. */
    return *dynamic_cast<CustomAudioParameterGeneral*> (processor.getParameters()[index]);
}

inline juce::MemoryBlock blobFromText (const juce::String& xmlText)
{
    return StateBlob::frame (xmlText);
}
