/*
 * Lets tests record the parameter notifications a processor sends, reach a parameter by index, and
 * pack arbitrary text, malformed XML included, into a state blob.
 */
#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

/** Counts the parameter notifications a host would receive. */
struct HostNotificationCounter  : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override   { ++calls; indices.add (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override        {}

    int calls = 0;
    juce::Array<int> indices;
};

/* The index must belong to a parameter of this type, because the cast result is dereferenced
   unchecked. */
inline CustomAudioParameterGeneral& parameterAt (OndravellAudioProcessor& processor, int index)
{
    return *dynamic_cast<CustomAudioParameterGeneral*> (processor.getParameters()[index]);
}

inline juce::MemoryBlock blobFromText (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    /* The length leaves out the closing zero byte: "<a/>" stores 4 here and takes 13 bytes in all. */
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    return blob;
}
