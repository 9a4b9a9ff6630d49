#include "StateBlob.h"
#include "parameters/CustomAudioParameters.h"
#include "parameters/NumberText.h"

#include <cstdio>
#include <string_view>

namespace
{
    /** Whether text is valid UTF-8 in the strict sense: no stray or missing
        continuation bytes, no overlong forms, no surrogates, nothing above U+10FFFF.
        JUCE's XML parser steps over the bytes that a lead byte announces without
        looking at them, and JUCE's strings re-encode overlong forms into buffers sized
        for the short ones. */
    bool isStrictUtf8 (const juce::uint8* bytes, int length)
    {
        for (int i = 0; i < length;)
        {
            const auto lead = bytes[i];

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            int numContinuations = 0;
            juce::uint32 codePoint = 0, smallest = 0;

            if      ((lead & 0xe0) == 0xc0)  { numContinuations = 1; codePoint = lead & 0x1fu; smallest = 0x80; }
            else if ((lead & 0xf0) == 0xe0)  { numContinuations = 2; codePoint = lead & 0x0fu; smallest = 0x800; }
            else if ((lead & 0xf8) == 0xf0)  { numContinuations = 3; codePoint = lead & 0x07u; smallest = 0x10000; }
            else                             return false;

            if (length - i <= numContinuations)
                return false;

            for (int k = 1; k <= numContinuations; ++k)
            {
                const auto continuation = bytes[i + k];

                if ((continuation & 0xc0) != 0x80)
                    return false;

                codePoint = (codePoint << 6) | (continuation & 0x3fu);
            }

            if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                return false;

            i += numContinuations + 1;
        }

        return true;
    }

    /** True for a processing instruction ("<?") after the root element has begun:
        JUCE's XML parser loops forever on one inside an element that text follows.
        Before the root, where a declaration may stand, it handles them. */
    bool holdsInstructionInsideTheRoot (const char* text, int length)
    {
        int i = 0;

        while (i < length - 1 && ! (text[i] == '<' && text[i + 1] != '?' && text[i + 1] != '!'))
            ++i;

        for (; i < length - 1; ++i)
            if (text[i] == '<' && text[i + 1] == '?')
                return true;

        return false;
    }

    /** True for a "<!" that opens neither a comment nor a CDATA section: a document type
        declaration, whose entities JUCE's parser expands as below, or no XML at all. */
    bool holdsDeclarationOtherThanCommentOrCdata (const char* text, int length)
    {
        const std::string_view all (text, (size_t) length);

        for (auto at = all.find ("<!"); at != std::string_view::npos; at = all.find ("<!", at + 2))
            if (all.compare (at + 2, 2, "--") != 0 && all.compare (at + 2, 7, "[CDATA[") != 0)
                return true;

        return false;
    }

    bool isLegalXmlCharacter (juce::uint32 c) noexcept
    {
        return c == 0x9 || c == 0xa || c == 0xd
            || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
    }

    /** True when every "&" begins a reference that XML allows without a document type:
        one of the five named ones, or a character reference to a legal character.
        JUCE's parser takes an unknown name for its own expansion and parses an
        expansion that starts with "<" again from a buffer without the zeros that
        parseBlob adds, and it reads past the end of a reference that the end of the
        text cuts off. Stricter than XML inside comments and CDATA sections. */
    bool referencesAreWellFormed (const char* text, int length)
    {
        const std::string_view all (text, (size_t) length);

        for (auto at = all.find ('&'); at != std::string_view::npos; at = all.find ('&', at + 1))
        {
            const auto end = all.find (';', at);

            if (end == std::string_view::npos)
                return false;

            const auto name = all.substr (at + 1, end - at - 1);

            if (name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot")
                continue;

            if (name.size() < 2 || name[0] != '#')
                return false;

            const auto isHex = name[1] == 'x';
            const auto digits = name.substr (isHex ? 2 : 1);

            if (digits.empty() || digits.size() > (isHex ? 6u : 7u))
                return false;

            juce::uint32 codePoint = 0;

            for (auto c : digits)
            {
                const auto digit = isHex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c)
                                         : (c >= '0' && c <= '9' ? c - '0' : -1);
                if (digit < 0)
                    return false;

                codePoint = codePoint * (isHex ? 16u : 10u) + (juce::uint32) digit;
            }

            if (! isLegalXmlCharacter (codePoint))
                return false;
        }

        return true;
    }

    /** AudioProcessor::getXmlFromBinary, made safe for data that is not ours. It reads
        the same span of text, but refuses text that JUCE's parser cannot be trusted
        with (see above; a blob of ours is plain ASCII, a single element with no
        references, instructions or declarations), and hands the parser a copy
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

        // All of it: the parser can step over a zero byte (after "&#", for one) and read on.
        if (! isStrictUtf8 (reinterpret_cast<const juce::uint8*> (text), textLength)
             || holdsInstructionInsideTheRoot (text, textLength)
             || holdsDeclarationOtherThanCommentOrCdata (text, textLength)
             || ! referencesAreWellFormed (text, textLength))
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
