/*  The files a user opens as the plug-in's settings (StateFile): its own saved state,
    and VST 2.4 programs and banks of it (VstProgramFile), as the standalone's "Load a
    saved state..." and ondravell-render's --state load them. Every file that is refused
    must leave every parameter as it was. */

#include "support/ProcessorFixture.h"
#include "parameters/ParameterEntries.h"
#include "plugin/state/StateFile.h"

#include <cstring>

namespace
{
    // The number of values a program must hold, and of notifications expected from one successful
    // load.
    constexpr int numParameters = 12;

    // Takes the values in the processor's own order, so that two snapshots can be compared with
    // one exact ==.
    juce::Array<float> normalisedValues (OndravellAudioProcessor& processor)
    {
        juce::Array<float> values;
        for (auto* parameter : processor.getParameters())
            values.add (parameter->getValue());
        return values;
    }

    /** A VST 2.4 record written field by field, big-endian, as hosts write them. */
    struct RecordWriter
    {
        juce::MemoryOutputStream out;

        // Writes exactly four characters with no terminator. Each writer returns the record
        // itself, so the fields land in the order of the chained calls.
        RecordWriter& text (const char* fourCC)        { out.write (fourCC, 4); return *this; }
        // The cast keeps the bit pattern, so values above 0x7fffffff are written unchanged.
        RecordWriter& number (juce::uint32 value)      { out.writeIntBigEndian ((int) value); return *this; }
        RecordWriter& value (float v)                  { out.writeFloatBigEndian (v); return *this; }
        RecordWriter& zeros (size_t count)             { out.writeRepeatedByte (0, count); return *this; }
        RecordWriter& bytes (const juce::MemoryBlock& block)  { out << block; return *this; }

        RecordWriter& name (const char* programName)
        {
            // The field is 28 bytes whatever the name's length, as later offsets depend on it. At
            // most 27 characters are copied into the zeroed array, so the last byte stays a
            // terminator.
            char field[28] = {};
            std::strncpy (field, programName, sizeof (field) - 1);
            out.write (field, sizeof (field));
            return *this;
        }

        juce::MemoryBlock block() const                { return out.getMemoryBlock(); }
    };

    /** The start of every record, with the size it claims filled in by finish(). */
    void startRecord (RecordWriter& writer, const char* type, juce::uint32 version = 1)
    {
        // Fills the first 24 bytes: the mark at 0, the size at 4, the type at 8, the version at
        // 12, the plug-in id at 16 and a 1 at 20. What follows starts at 24. The tests overwrite
        // fields by these offsets, so a change of order here breaks them.
        writer.text ("CcnK").number (0).text (type).number (version).text ("OdVl").number (1);
    }

    // Call this last, once the record is complete, because the size is taken from what has been
    // written.
    juce::MemoryBlock finish (RecordWriter& writer)
    {
        auto block = writer.block();
        // The claimed size leaves out the mark and the size field itself, 8 bytes together: a
        // program of twelve values is 104 bytes long and claims 96.
        const auto size = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) block.getSize() - 8);
        block.copyFrom (&size, 4, 4);
        return block;
    }

    // A program that carries a saved state whole: the parameter count at 24, the name at 28, the
    // chunk's length at 56 and the chunk from 60.
    juce::MemoryBlock chunkProgram (const juce::MemoryBlock& blob, const char* programName = "Chunk")
    {
        RecordWriter writer;
        startRecord (writer, "FPCh");
        writer.number (numParameters).name (programName).number ((juce::uint32) blob.getSize()).bytes (blob);
        return finish (writer);
    }

    // A program that lists its values as floats from offset 56. The count comes from the array, so
    // a list of the wrong length still makes a record that agrees with itself. Twelve values give
    // 56 + 12 * 4 = 104 bytes.
    juce::MemoryBlock valuesProgram (const juce::Array<float>& values, const char* programName)
    {
        RecordWriter writer;
        startRecord (writer, "FxCk");
        writer.number ((juce::uint32) values.size()).name (programName);
        for (auto v : values)
            writer.value (v);
        return finish (writer);
    }

    // A bank whose programs are whole records with headers of their own. The count is at 24 and
    // the current program, counted from 0, at 28; after 124 zero bytes the first program starts at
    // 156. The version decides whether the current program counts.
    juce::MemoryBlock valuesBank (const juce::Array<juce::MemoryBlock>& programs, juce::uint32 version, juce::uint32 current)
    {
        RecordWriter writer;
        startRecord (writer, "FxBk", version);
        writer.number ((juce::uint32) programs.size()).number (current).zeros (124);
        for (const auto& program : programs)
            writer.bytes (program);
        return finish (writer);
    }

    // A bank that holds one chunk, its length at 156 and its bytes from 160. It names no programs,
    // and its count of 0 must not get it refused, though a bank of values with that count is.
    juce::MemoryBlock chunkBank (const juce::MemoryBlock& blob)
    {
        RecordWriter writer;
        startRecord (writer, "FBCh", 2);
        writer.number (0).number (0).zeros (124).number ((juce::uint32) blob.getSize()).bytes (blob);
        return finish (writer);
    }

    juce::Array<float> valuesFilledWith (float v)
    {
        juce::Array<float> values;
        values.insertMultiple (0, v, numParameters);
        return values;
    }

    // A real saved state in which only the mix has been moved from a new instance's settings, so a
    // loaded mix shows that the chunk was read.
    juce::MemoryBlock stateWithMix (float mix)
    {
        OndravellAudioProcessor source;
        source.getParameters()[ParameterTable::mix]->setValue (mix);
        juce::MemoryBlock blob;
        source.getStateInformation (blob);
        return blob;
    }

    // Overwrites one field of a finished record. The block is taken by value, so the original
    // stays intact for other cases and calls can be nested to change two fields.
    juce::MemoryBlock withBigEndianAt (juce::MemoryBlock data, size_t offset, juce::uint32 value)
    {
        const auto bigEndian = juce::ByteOrder::swapIfLittleEndian (value);
        data.copyFrom (&bigEndian, (int) offset, 4);
        return data;
    }
}

TEST (StateFile, LoadsItsOwnStateAndEveryKindOfVstRecord)
{
    const auto blob = stateWithMix (0.25f);
    // The programs hold a different value each, so the gain tells which one was taken. The last
    // argument names index 2, the third program, which version 1 must ignore.
    const auto bank = valuesBank ({ valuesProgram (valuesFilledWith (0.3f), "First"), valuesProgram (valuesFilledWith (0.6f), "Second"),
                                    valuesProgram (valuesFilledWith (0.9f), "Third") }, 1, 2);
    // Version 2 makes the field at 28 count, and it now holds 1, the second program. The note
    // counts from 1 and so calls it program 2.
    const auto bankWithCurrent = withBigEndianAt (withBigEndianAt (bank, 12, 2), 28, 1);

    struct Case { const char* what; juce::MemoryBlock file; int index; float expected; const char* note; };
    const Case cases[] = {
        { "own saved state",             blob,                                           ParameterTable::mix, 0.25f, "" },
        { "program of a chunk",          chunkProgram (blob),                            ParameterTable::mix, 0.25f, "" },
        { "bank of a chunk",             chunkBank (blob),                               ParameterTable::mix, 0.25f, "" },
        { "program of values",           valuesProgram (valuesFilledWith (0.4f), "V"),   ParameterTable::gain, 0.4f, "" },
        // Version 1 leaves currentProgram unused, whatever it holds: the first is taken.
        { "bank, version 1",             bank,                                           ParameterTable::gain, 0.3f,
          "is a bank of 3 programs and Ondravell holds one, so its first program, 'First', is the one taken (the bank names no current one)" },
        { "bank naming its current one", bankWithCurrent,                                ParameterTable::gain, 0.6f,
          "is a bank of 3 programs and Ondravell holds one, so its current program (2), 'Second', is the one taken" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OndravellAudioProcessor processor;
        HostNotificationCounter host;
        processor.addListener (&host);
        // Cleared so that only the load below can set it.
        processor.parametersChanged = false;

        const auto outcome = StateFile::apply (c.file, processor.getParameters());

        EXPECT_TRUE (outcome.result.wasOk()) << outcome.result.getErrorMessage();
        EXPECT_EQ (outcome.note, juce::String (c.note));
        EXPECT_FLOAT_EQ (processor.getParameters()[c.index]->getValue(), c.expected);
        // Every parameter is reported to the host, including those whose value the file leaves the
        // same.
        EXPECT_EQ (host.calls, numParameters);
        EXPECT_TRUE (processor.parametersChanged);
        processor.removeListener (&host);
    }
}

TEST (StateFile, RefusesDamagedAndForeignFilesAndChangesNothing)
{
    const auto blob = stateWithMix (0.25f);
    const auto program = chunkProgram (blob);
    const auto values = valuesProgram (valuesFilledWith (0.5f), "V");
    const auto goodBank = valuesBank ({ values, values }, 1, 0);

    // Three bytes short and three bytes over, with the claimed size unchanged: the record must
    // fill the file exactly.
    auto cutShort = program;
    cutShort.setSize (program.getSize() - 3);
    auto trailing = program;
    trailing.append ("xyz", 3);
    auto nanValues = valuesFilledWith (0.5f);
    // Index 4 is value 5 in the message, which counts from 1.
    nanValues.set (4, std::numeric_limits<float>::quiet_NaN());
    auto elevenValues = valuesFilledWith (0.5f);
    // The record's count says eleven as well, so it is refused for not matching the plug-in and
    // not for its size.
    elevenValues.removeLast();
    auto damagedInside = goodBank;
    // Bank header 156, first program 104, then 16 into the second program: offset 276. Version 1
    // takes the first program, which is intact, yet the whole bank must be refused.
    static_cast<char*> (damagedInside.getData())[156 + values.getSize() + 16] = 'X';   // the second program's plug-in id

    // The message gives the claim as a whole file length, with the 8 bytes that the size field
    // leaves out added back.
    const auto claims = "whose record claims " + juce::String ((int) program.getSize()) + " bytes but has ";

    struct Case { const char* what; juce::MemoryBlock file; juce::String message; };
    // Each entry breaks one rule of an otherwise sound record, or is no record at all. The huge
    // counts are there for the arithmetic: a chunk length of 0xfffffff0 plus its offset of 60
    // would wrap to 44 in 32 bits and seem to fit. The bank of a chunk program fails on size, as
    // its program is longer than the 104 bytes of a program of values.
    const Case cases[] = {
        { "text",                           juce::MemoryBlock ("MIX=0.5", 7),                      "is not an Ondravell saved state" },
        { "empty",                          {},                                                    "is not an Ondravell saved state" },
        { "only the mark",                  juce::MemoryBlock ("CcnK", 4),                         "cut short" },
        { "cut short",                      cutShort,                                              claims + juce::String ((int) cutShort.getSize()) },
        { "bytes after the record",         trailing,                                              claims + juce::String ((int) trailing.getSize()) },
        { "another plug-in's program",      withBigEndianAt (program, 16, 0x41626364),             "is a VST 2.4 program for another plug-in (id 'Abcd')" },
        { "another plug-in's, unprintable", withBigEndianAt (program, 16, 0x00000001),             "(id 0x00000001)" },
        { "unknown type",                   withBigEndianAt (program, 8, 0x58585858),              "of unknown type 'XXXX'" },
        { "chunk claims more",              withBigEndianAt (program, 56, 0xfffffff0),             "whose chunk claims 4294967280 bytes" },
        { "chunk not our state",            chunkProgram (blobFromText ("<OTHER/>")),              "is a VST 2.4 program whose chunk is not an Ondravell saved state" },
        { "bank chunk not our state",       chunkBank (juce::MemoryBlock ("garbage", 7)),          "is a VST 2.4 bank whose chunk is not an Ondravell saved state" },
        { "eleven values",                  valuesProgram (elevenValues, "V"),                     "of 11 parameter values (Ondravell has 12)" },
        { "count beyond the values",        withBigEndianAt (values, 24, 0x7fffffff),              "of 2147483647 parameter values" },
        { "a value not a number",           valuesProgram (nanValues, "V"),                        "whose value 5 is not a number from 0 to 1" },
        { "a value above 1",                valuesProgram (valuesFilledWith (1.5f), "V"),          "whose value 1 is not a number from 0 to 1" },
        { "bank of none",                   valuesBank ({}, 1, 0),                                 "a VST 2.4 bank of no programs" },
        { "bank counting more programs",    withBigEndianAt (goodBank, 24, 3),                     "whose size does not match its 3 programs" },
        { "bank counting a huge number",    withBigEndianAt (goodBank, 24, 0xffffffff),            "whose size does not match its 4294967295 programs" },
        { "bank's current beyond it",       withBigEndianAt (withBigEndianAt (goodBank, 12, 2), 28, 2), "whose current program 3 is not among its 2" },
        { "bank damaged in a later program", damagedInside,                                        "a VST 2.4 bank's program 2 for another plug-in" },
        { "bank of chunk programs",         valuesBank ({ program }, 1, 0),                        "whose size does not match its 1 programs" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OndravellAudioProcessor processor;
        // Moves every parameter off its default first, to a value that none of the files holds, so
        // both a partial load and a reset to defaults would show.
        for (auto* parameter : processor.getParameters())
            parameter->setValue (0.77f);
        const auto before = normalisedValues (processor);
        HostNotificationCounter host;
        processor.addListener (&host);

        const auto outcome = StateFile::apply (c.file, processor.getParameters());

        EXPECT_TRUE (outcome.result.failed());
        // The expected text is only the telling part of the message, so the wording around it is
        // free to change.
        EXPECT_TRUE (outcome.result.getErrorMessage().contains (c.message)) << outcome.result.getErrorMessage();
        EXPECT_EQ (normalisedValues (processor), before);
        EXPECT_EQ (host.calls, 0);
        processor.removeListener (&host);
    }
}

TEST (StateFile, RefusesAFileLargerThanAnyStateUnread)
{
    const auto file = juce::File::createTempFile (".fxb");
    // One byte over the limit, all zeros. The content would be refused too, but only the size
    // check adds "(over 1 MB)", which shows that the limit was what stopped it.
    juce::MemoryBlock huge (StateFile::maxBytes + 1, true);
    ASSERT_TRUE (file.replaceWithData (huge.getData(), huge.getSize()));

    OndravellAudioProcessor processor;
    const auto outcome = StateFile::load (file, processor.getParameters());
    EXPECT_EQ (outcome.result.getErrorMessage(), "is not an Ondravell saved state (over 1 MB)");
    // A file that does not exist gets a message of its own, so the user can tell it from a file of
    // the wrong kind.
    EXPECT_EQ (StateFile::load (file.getSiblingFile ("missing.fxp"), processor.getParameters()).result.getErrorMessage(), "cannot be read");
    // The checks above are EXPECTs, which carry on after a failure, so the temporary file is
    // removed even when one of them fails.
    file.deleteFile();
}
