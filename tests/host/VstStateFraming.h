#pragma once

#include <cstdint>
#include <string>

/*  The framing JUCE's VST3 wrapper puts around the processor's state when it
    stands in for a VST 2 build, piece by piece, so that tests can build good
    states and damaged ones from the same parts:

      'VstW' header (16 bytes, big-endian: magic, header length 8, version 1, bypass)
      'CcnK'/'FBCh' bank record (160 bytes, big-endian, the chunk's size last)
      the chunk: the processor's state, then the wrapper's private trailer
        (8 zero bytes, a ValueTree with the bypass, its size as a little-endian
        64-bit number, "JUCEPrivateData")

    and the .vstpreset file that holds such a state as its "Comp" chunk.
*/
namespace VstStateFraming
{
    inline std::string bigEndian32 (std::uint32_t value)
    {
        std::string bytes;

        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back ((char) ((value >> shift) & 0xff));

        return bytes;
    }

    inline std::string littleEndian (std::uint64_t value, int numBytes)
    {
        std::string bytes;

        for (int i = 0; i < numBytes; ++i)
            bytes.push_back ((char) ((value >> (8 * i)) & 0xff));

        return bytes;
    }

    constexpr std::size_t vstWHeaderSize = 16, bankRecordSize = 160;
    constexpr const char* privateDataMark = "JUCEPrivateData";
    constexpr std::size_t privateDataMarkSize = 15;

    inline std::string vstWHeader (std::uint32_t headerLength = 8, bool bypassed = false)
    {
        return "VstW" + bigEndian32 (headerLength) + bigEndian32 (1) + bigEndian32 (bypassed ? 1 : 0);
    }

    inline std::string bankRecord (std::uint32_t chunkSize)
    {
        auto bytes = "CcnK" + bigEndian32 ((std::uint32_t) bankRecordSize - 8 + chunkSize)
                   + "FBCh" + bigEndian32 (2) + "OdVl" + bigEndian32 (0x10000);
        bytes.resize (bankRecordSize - 4, '\0');
        return bytes + bigEndian32 (chunkSize);
    }

    inline std::string frameAsVst3State (const std::string& chunk)
    {
        return vstWHeader() + bankRecord ((std::uint32_t) chunk.size()) + chunk;
    }

    /** The private trailer around a ValueTree's bytes, with the size it claims. */
    inline std::string privateTrailer (const std::string& tree, std::uint64_t claimedSize)
    {
        return std::string (8, '\0') + tree + littleEndian (claimedSize, 8) + privateDataMark;
    }

    inline std::string privateTrailer (const std::string& tree)
    {
        return privateTrailer (tree, tree.size());
    }

    /** A ValueTree as JUCE writes it, with no properties: its type, then the counts
        of properties and of children in JUCE's compressed form (a byte count, then
        that many little-endian bytes). */
    inline std::string compressedInt (std::uint32_t value)
    {
        std::string bytes;

        for (auto rest = value; rest > 0; rest >>= 8)
            bytes.push_back ((char) (rest & 0xff));

        return (char) bytes.size() + bytes;
    }

    inline std::string emptyTreeHeader (const std::string& type, std::uint32_t numChildren)
    {
        return type + '\0' + compressedInt (0) + compressedInt (numChildren);
    }

    /** A .vstpreset file: header (class id in ASCII, offset of the chunk list), the
        component's state, and a chunk list with one "Comp" entry for it. */
    inline std::string vstPreset (const std::string& componentState, const std::string& classIdDigits)
    {
        const std::uint64_t dataOffset = 48;
        const auto listOffset = dataOffset + componentState.size();

        return "VST3" + littleEndian (1, 4) + classIdDigits.substr (0, 32) + littleEndian (listOffset, 8)
             + componentState
             + "List" + littleEndian (1, 4) + "Comp" + littleEndian (dataOffset, 8) + littleEndian (componentState.size(), 8);
    }
}
