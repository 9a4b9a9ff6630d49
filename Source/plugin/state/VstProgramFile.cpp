/*
 * Parses a VST 2.4 program or bank, big-endian throughout, into a Contents holding either a list
 * of parameter values or a chunk of bytes. read() picks the header size from the type code, has
 * checkStart() verify the shared header, then hands the Record to the reader for that type. Record
 * only asserts its offsets, so each size check has to come before the reads that depend on it.
 * Results gather in a local Contents that replaces the caller's at the very end, so a failed read
 * leaves the caller's as it was.
 */
#include "VstProgramFile.h"
#include "StrictUtf8.h"

#include <cmath>
#include <cstring>

namespace
{
    // The array of 5 takes a literal of four characters and its terminator. Going through uint8
    // keeps a char above 0x7f from being sign-extended over the higher bytes; "CcnK" gives
    // 0x43636e4b, the value bigEndianInt() reads from those four bytes.
    constexpr juce::uint32 fourCC (const char (&code)[5]) noexcept
    {
        return ((juce::uint32) (juce::uint8) code[0] << 24) | ((juce::uint32) (juce::uint8) code[1] << 16)
             | ((juce::uint32) (juce::uint8) code[2] << 8)  |  (juce::uint32) (juce::uint8) code[3];
    }

    constexpr auto recordMagic     = fourCC ("CcnK");
    constexpr auto programOfValues = fourCC ("FxCk");
    constexpr auto programOfChunk  = fourCC ("FPCh");
    constexpr auto bankOfPrograms  = fourCC ("FxBk");
    constexpr auto bankOfChunk     = fourCC ("FBCh");

    // The field offsets every record shares, and the bank's own.
    constexpr size_t sizeOffset = 4, typeOffset = 8, versionOffset = 12, idOffset = 16, countOffset = 24;
    constexpr size_t currentProgramOffset = 28;

    /** A four-character code as it reads, or in hex when it is not printable. */
    juce::String codeText (juce::uint32 code)
    {
        juce::String text;

        for (int shift = 24; shift >= 0; shift -= 8)
        {
            const auto c = (char) ((code >> shift) & 0xff);

            // With a signed char, bytes from 0x80 up are negative and meet the first test; with an
            // unsigned one they meet the second. One such byte turns the whole code to hex.
            if (c < 0x20 || c > 0x7e)
                return "0x" + juce::String::toHexString ((juce::int64) code).paddedLeft ('0', 8);

            text << juce::String::charToString ((juce::juce_wchar) c);
        }

        return "'" + text + "'";
    }

    // The text continues the word "is" that StateFile::apply() puts before it, so it starts with
    // an article or "not".
    juce::Result failure (const juce::String& whatTheFileIs)
    {
        return juce::Result::fail (whatTheFileIs);
    }

    /** The bytes of one record, read only where they are known to be. */
    class Record
    {
    public:
        // Keeps a pointer into the caller's data without copying, so that data must outlive the
        // record.
        Record (const juce::uint8* start, size_t available) noexcept : bytes (start), size (available) {}

        juce::uint32 at (size_t offset) const noexcept        { jassert (offset + 4 <= size); return juce::ByteOrder::bigEndianInt (bytes + offset); }
        const juce::uint8* pointer (size_t offset) const noexcept   { return bytes + offset; }
        size_t getSize() const noexcept                       { return size; }

        /** The size the record claims for itself, from its start. */
        juce::uint64 claimedSize() const noexcept              { return (juce::uint64) at (sizeOffset) + 8; }

        // Reads up to the whole name field without comparing it to the record's size, so it is
        // called after checkStart() has accepted a program header.
        juce::String name() const
        {
            const auto* field = reinterpret_cast<const char*> (bytes + VstProgramFile::nameOffset);
            size_t length = 0;

            while (length < VstProgramFile::nameFieldSize && field[length] != 0)
                ++length;

            // Only for the messages and the bank's note: a name that is not text is left out.
            if (length == VstProgramFile::nameFieldSize || ! StrictUtf8::isValid (field, length))
                return {};

            return juce::String::fromUTF8 (field, (int) length);
        }

    private:
        const juce::uint8* bytes;
        size_t size;
    };

    /** The common start of a record: its magic, its claimed size against the bytes it
        must fill exactly, and the plug-in it is for. */
    juce::Result checkStart (const Record& record, size_t headerSize, const juce::String& what)
    {
        // Comes first because the reads below lie inside the header.
        if (record.getSize() < headerSize)
            return failure ("a VST 2.4 " + what + " cut short (" + juce::String ((juce::int64) record.getSize())
                            + " bytes, its header alone takes " + juce::String ((juce::int64) headerSize) + ")");

        if (record.at (0) != recordMagic)
            return failure ("a VST 2.4 " + what + " without its 'CcnK' mark");

        // Equality also refuses trailing bytes. A size field of 100 stands for 108 bytes, since it
        // leaves out the mark and itself; the sum is made in 64 bits, so a field of 0xffffffff
        // does not wrap to a small size.
        if (record.claimedSize() != record.getSize())
            return failure ("a VST 2.4 " + what + " whose record claims " + juce::String ((juce::int64) record.claimedSize())
                            + " bytes but has " + juce::String ((juce::int64) record.getSize()));

        if (record.at (idOffset) != (juce::uint32) JucePlugin_VSTUniqueID)
            return failure ("a VST 2.4 " + what + " for another plug-in (id " + codeText (record.at (idOffset)) + ")");

        return juce::Result::ok();
    }

    juce::Result readValues (const Record& record, int numParameters, const juce::String& what, juce::Array<float>& values)
    {
        const auto count = record.at (countOffset);

        if (count != (juce::uint32) numParameters)
            return failure ("a VST 2.4 " + what + " of " + juce::String ((juce::int64) count) + " parameter values (" JucePlugin_Name " has "
                            + juce::String (numParameters) + ")");

        // Past this check, each 4-byte read in the loop lies inside the record.
        if (record.getSize() != VstProgramFile::programHeaderSize + 4 * (size_t) numParameters)
            return failure ("a VST 2.4 " + what + " whose size does not match its " + juce::String (numParameters) + " values");

        juce::Array<float> read;

        for (int i = 0; i < numParameters; ++i)
        {
            const auto bits = record.at (VstProgramFile::programHeaderSize + 4 * (size_t) i);
            float value;
            static_assert (sizeof (value) == sizeof (bits));
            // Copying the bits reinterprets them as a float without breaking the aliasing rules:
            // 0x3f000000 becomes 0.5.
            std::memcpy (&value, &bits, sizeof (value));

            // Both ends are allowed; infinities and NaN fail. The linear parameters do not limit
            // what they are given, so the range has to be enforced here.
            if (! (std::isfinite (value) && value >= 0.0f && value <= 1.0f))
                return failure ("a VST 2.4 " + what + " whose value " + juce::String (i + 1) + " is not a number from 0 to 1");

            read.add (value);
        }

        values = std::move (read);
        return juce::Result::ok();
    }

    juce::Result readChunk (const Record& record, size_t headerSize, const juce::String& what, juce::MemoryBlock& chunk)
    {
        // The chunk's size field sits at the end of the header.
        const auto claimed = (juce::uint64) record.at (headerSize);
        // The callers have made sure of headerSize + 4 bytes; with fewer, this unsigned
        // subtraction would wrap. A record 104 bytes longer than its header has 100 left for the
        // chunk.
        const auto available = (juce::uint64) (record.getSize() - headerSize - 4);

        if (claimed != available)
            return failure ("a VST 2.4 " + what + " whose chunk claims " + juce::String ((juce::int64) claimed)
                            + " bytes but has " + juce::String ((juce::int64) available));

        // MemoryBlock copies, so the chunk no longer depends on the file's bytes.
        chunk = juce::MemoryBlock (record.pointer (headerSize + 4), (size_t) available);
        return juce::Result::ok();
    }

    juce::Result readProgram (const Record& record, int numParameters, VstProgramFile::Contents& contents)
    {
        const auto type = record.at (typeOffset);

        if (type == programOfChunk)
        {
            if (record.getSize() < VstProgramFile::programHeaderSize + 4)
                return failure ("a VST 2.4 program cut short before its chunk");

            return readChunk (record, VstProgramFile::programHeaderSize, "program", contents.chunk);
        }

        return readValues (record, numParameters, "program", contents.values);
    }

    juce::Result readBankOfPrograms (const Record& bank, int numParameters, VstProgramFile::Contents& contents)
    {
        const auto numPrograms = bank.at (countOffset);
        const auto programSize = VstProgramFile::programHeaderSize + 4 * (size_t) numParameters;

        if (numPrograms == 0)
            return failure ("a VST 2.4 bank of no programs");

        // Multiplying in 64 bits keeps a huge claimed count from wrapping into a match. Equality
        // also bounds the loop below by the bytes present and keeps each program's span inside the
        // bank.
        if ((juce::uint64) numPrograms * programSize != (juce::uint64) (bank.getSize() - VstProgramFile::bankHeaderSize))
            return failure ("a VST 2.4 bank whose size does not match its " + juce::String ((juce::int64) numPrograms) + " programs of "
                            + juce::String (numParameters) + " values");

        // Version 1 leaves currentProgram unused; from version 2 on it names a program.
        const auto namesCurrent = bank.at (versionOffset) >= 2;
        const auto current = namesCurrent ? bank.at (currentProgramOffset) : 0u;

        // current counts from 0: 3 in a bank of 3 is refused and reported as program 4. When the
        // bank names none it is 0, which passes because an empty bank was refused above.
        if (current >= numPrograms)
            return failure ("a VST 2.4 bank whose current program " + juce::String ((juce::int64) current + 1)
                            + " is not among its " + juce::String ((juce::int64) numPrograms));

        juce::Array<float> takenValues;
        juce::String takenName;

        // Every program is checked, not only the one taken: a bank damaged anywhere is refused.
        for (juce::uint32 i = 0; i < numPrograms; ++i)
        {
            // Each program is a full record of its own. Its span is fixed at programSize, so
            // checkStart() also requires its size field to agree with the bank's even spacing.
            const Record program (bank.pointer (VstProgramFile::bankHeaderSize + i * programSize), programSize);
            const auto what = "bank's program " + juce::String ((juce::int64) i + 1);

            if (auto started = checkStart (program, VstProgramFile::programHeaderSize, what); started.failed())
                return started;

            if (program.at (typeOffset) != programOfValues)
                return failure ("a VST 2.4 " + what + " of type " + codeText (program.at (typeOffset)) + " rather than 'FxCk'");

            juce::Array<float> values;

            if (auto read = readValues (program, numParameters, what, values); read.failed())
                return read;

            if (i == current)
            {
                takenValues = std::move (values);
                takenName = program.name();
            }
        }

        contents.values = std::move (takenValues);
        contents.programName = takenName;
        contents.numProgramsInBank = (int) numPrograms;
        contents.programIndex = (int) current;
        contents.programIsCurrent = namesCurrent;
        return juce::Result::ok();
    }
}

bool VstProgramFile::startsAsOne (const void* data, size_t numBytes) noexcept
{
    // Tests the length before reading the mark. A record cut short after its mark still counts as
    // one, so read() can say what is wrong with it instead of apply() trying it as a state blob.
    return data != nullptr && numBytes >= 4 && juce::ByteOrder::bigEndianInt (data) == recordMagic;
}

juce::Result VstProgramFile::read (const void* data, size_t numBytes, int numParameters, Contents& contents)
{
    if (! startsAsOne (data, numBytes))
        return failure ("not a VST 2.4 program or bank");

    // A record's size field is 32 bits wide, so no file of ours is larger.
    if ((juce::uint64) numBytes > (juce::uint64) 0xffffffffu + 8)
        return failure ("a VST 2.4 file larger than its record can be");

    const Record record (static_cast<const juce::uint8*> (data), numBytes);

    // The type sits at bytes 8 to 11, so 12 bytes are needed to read it; checkStart() asks for the
    // full header once the type tells which kind applies.
    if (record.getSize() < typeOffset + 4)
        return failure ("a VST 2.4 program or bank cut short");

    const auto type = record.at (typeOffset);
    Contents read;

    if (type == programOfChunk || type == programOfValues)
    {
        if (auto started = checkStart (record, programHeaderSize, "program"); started.failed())
            return started;

        if (auto program = readProgram (record, numParameters, read); program.failed())
            return program;

        read.programName = record.name();
    }
    else if (type == bankOfChunk || type == bankOfPrograms)
    {
        if (auto started = checkStart (record, bankHeaderSize, "bank"); started.failed())
            return started;

        // Set for both bank types; StateFile::apply() uses it to word the refusal of a chunk.
        read.isBank = true;

        if (type == bankOfChunk)
        {
            // checkStart() covers the header alone; the chunk's size field takes four more bytes.
            if (record.getSize() < bankHeaderSize + 4)
                return failure ("a VST 2.4 bank cut short before its chunk");

            if (auto chunk = readChunk (record, bankHeaderSize, "bank", read.chunk); chunk.failed())
                return chunk;
        }
        else if (auto bank = readBankOfPrograms (record, numParameters, read); bank.failed())
        {
            return bank;
        }
    }
    else
    {
        return failure ("a VST 2.4 record of unknown type " + codeText (type));
    }

    contents = std::move (read);
    return juce::Result::ok();
}
