#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
/**
    Writes and restores the parameters' normalised values as the tagged XML blob
    that hosts keep in their projects.

    The blob is written by hand rather than with copyXmlToBinary: projects expect
    no XML declaration and every value printed with up to 20 significant digits,
    which this JUCE version's XML writer does not produce.
*/
namespace StateBlob
{
    constexpr const char* tagName = "ONDRAVELL";

    /** The framing around the XML text, as JUCE's copyXmlToBinary lays it out: this
        number and the text's length in bytes, both 32-bit little-endian, then the
        text and a terminating zero byte. */
    constexpr juce::uint32 magic = 0x21324356;
    constexpr int headerSize = 8;

    /** A blob holding xmlText in that framing. */
    juce::MemoryBlock frame (const juce::String& xmlText);

    /** A blob holding any bytes in that framing, as a host might hand one over. */
    juce::MemoryBlock frame (const void* text, size_t numBytes);

    /** Replaces destData with the blob for every parameter of the family in the list. */
    void write (const juce::Array<juce::AudioProcessorParameter*>& parameters, juce::MemoryBlock& destData);

    /** Applies a blob to the parameters, notifying the host for each of them.
        Returns false, having changed nothing, if the data is not a blob of ours. */
    bool restore (const juce::Array<juce::AudioProcessorParameter*>& parameters, const void* data, int sizeInBytes);

    /** The attribute text for a normalised value: the float widened to double, %.20g. */
    juce::String formatValue (float normalisedValue);
}
