#include "StateBlob.h"
#include "XmlTextCheck.h"
#include "../parameters/CustomAudioParameters.h"
#include "../parameters/NumberText.h"

#include <cstdio>

namespace
{
    /** AudioProcessor::getXmlFromBinary, made safe for data that is not ours. It reads
        the same span of text, but refuses text that JUCE's parser cannot be trusted
        with (see XmlTextCheck; a blob of ours is plain ASCII, a single empty element
        with no references, instructions or declarations), and hands the parser a copy
        followed by zero bytes, so that a step past the end of the text that these
        checks miss still lands inside the buffer. */
    std::unique_ptr<juce::XmlElement> parseBlob (const void* data, int sizeInBytes)
    {
        if (sizeInBytes <= StateBlob::headerSize || juce::ByteOrder::littleEndianInt (data) != StateBlob::magic)
            return {};

        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (length <= 0)
            return {};

        const auto textLength = juce::jmin (sizeInBytes - StateBlob::headerSize, length);
        const auto* text = static_cast<const char*> (data) + StateBlob::headerSize;

        if (! XmlTextCheck::isSafeToParse (text, (size_t) textLength))
            return {};

        constexpr size_t padding = 16;
        juce::MemoryBlock padded (text, (size_t) textLength);
        padded.setSize ((size_t) textLength + padding, true);

        return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (padded.getData()), (int) padded.getSize()));
    }
}

juce::String StateBlob::formatValue (float normalisedValue)
{
    char text[48] = {};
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

    destData = frame (xml);
}

juce::MemoryBlock StateBlob::frame (const juce::String& xmlText)
{
    return frame (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
}

juce::MemoryBlock StateBlob::frame (const void* text, size_t numBytes)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt ((int) magic);
    out.writeInt ((int) numBytes);
    out.write (text, numBytes);
    out.writeByte (0);
    out.flush();
    return blob;
}

bool StateBlob::restore (const juce::Array<juce::AudioProcessorParameter*>& parameters, const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return false;

    const auto xml = parseBlob (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (tagName))
        return false;

    for (auto* parameter : parameters)
    {
        if (auto* ours = dynamic_cast<CustomAudioParameterGeneral*> (parameter))
        {
            const auto value = xml->hasAttribute (ours->id) ? NumberText::readDouble (xml->getStringAttribute (ours->id))
                                                            : (double) ours->getValue();
            ours->setValueNotifyingHost ((float) value);
        }
    }

    return true;
}
