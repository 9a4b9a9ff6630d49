/*
 * Saves parameters as attributes of a single XML element behind a small binary header, and reads
 * them back through JUCE's own parser for that layout.
 */
#include "StateBlob.h"
#include "CustomAudioParameters.h"

#include <cstdio>

namespace
{
    // Has to equal the number getXmlFromBinary checks for, or restore would reject what write
    // produced.
    constexpr juce::uint32 xmlBlobMagic = 0x21324356;
}

juce::String StateBlob::formatValue (float normalisedValue)
{
    char text[48] = {};
    // Twenty significant digits bring a float back exactly: 0.1f becomes 0.10000000149011611938.
    std::snprintf (text, sizeof (text), "%.20g", (double) normalisedValue);
    return text;
}

void StateBlob::write (const juce::Array<juce::AudioProcessorParameter*>& parameters, juce::MemoryBlock& destData)
{
    juce::String xml ("<");
    xml << tagName;

    for (auto* parameter : parameters)
        if (auto* ours = dynamic_cast<CustomAudioParameterGeneral*> (parameter))
            xml << ' ' << ours->id << "=\"" << formatValue (ours->getValue()) << '"';

    xml << "/>";

    const auto textBytes = xml.getNumBytesAsUTF8();

    destData.reset();
    juce::MemoryOutputStream out (destData, false);
    out.writeInt ((int) xmlBlobMagic);
    // The length leaves out the closing zero byte, so 100 bytes of text make a block of 109.
    out.writeInt ((int) textBytes);
    out.write (xml.toRawUTF8(), textBytes);
    out.writeByte (0);
}

bool StateBlob::restore (const juce::Array<juce::AudioProcessorParameter*>& parameters, const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return false;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (tagName))
        return false;

    // A missing attribute falls back to the parameter's current value.
    for (auto* parameter : parameters)
        if (auto* ours = dynamic_cast<CustomAudioParameterGeneral*> (parameter))
            ours->setValueNotifyingHost ((float) xml->getDoubleAttribute (ours->id, (double) ours->getValue()));

    return true;
}
