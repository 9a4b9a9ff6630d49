#include "PresetFiles.h"
#include "plugin/state/VstProgramFile.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
    constexpr int bankChunkHeaderSize = (int) VstProgramFile::bankHeaderSize + 4;   // an 'FBCh' record up to its chunk
    constexpr int programHeaderSize = (int) VstProgramFile::programHeaderSize;      // an 'FxCk' or 'FPCh' record up to its values or chunk size
    constexpr int vst3HeaderSize = 48;           // 'VST3', version, class id, chunk list offset
    const char* const jucePrivateDataIdentifier = "JUCEPrivateData";

    void writeFourCC (juce::MemoryOutputStream& out, const char* fourCC)
    {
        out.write (fourCC, 4);
    }

    void writeName (juce::MemoryOutputStream& out, const juce::String& name, int fieldSize)
    {
        juce::HeapBlock<char> field ((size_t) fieldSize, true);
        name.copyToUTF8 (field, (size_t) fieldSize);
        out.write (field, (size_t) fieldSize);
    }

    /** 'CcnK', the size of what follows, the record type, its version, the plug-in's
        unique id and version: the start of every VST 2 program and bank record. */
    void writeRecordStart (juce::MemoryOutputStream& out, size_t byteSizeAfterSizeField, const char* type, int version, int pluginVersion)
    {
        writeFourCC (out, "CcnK");
        out.writeIntBigEndian ((int) byteSizeAfterSizeField);
        writeFourCC (out, type);
        out.writeIntBigEndian (version);
        out.writeIntBigEndian (JucePlugin_VSTUniqueID);
        out.writeIntBigEndian (pluginVersion);
    }
}

juce::MemoryBlock PresetFiles::vst3ComponentState (const juce::MemoryBlock& stateBlob)
{
    // Behind the plug-in's own blob, the wrapper keeps its bypass flag as a ValueTree,
    // framed so that it can be found from the end and cut off again.
    juce::MemoryOutputStream privateData;
    juce::ValueTree bypassState (jucePrivateDataIdentifier);
    bypassState.setProperty ("Bypass", juce::var (false), nullptr);
    bypassState.writeToStream (privateData);

    juce::MemoryOutputStream chunk;
    chunk << stateBlob;
    chunk.writeInt64 (0);
    chunk << privateData.getMemoryBlock();
    chunk.writeInt64 ((juce::int64) privateData.getDataSize());
    chunk.write (jucePrivateDataIdentifier, strlen (jucePrivateDataIdentifier));

    juce::MemoryOutputStream out;
    writeFourCC (out, "VstW");
    out.writeIntBigEndian (8);     // the header's size after this field
    out.writeIntBigEndian (1);     // its version
    out.writeIntBigEndian (0);     // bypass

    writeRecordStart (out, bankChunkHeaderSize - 8 + chunk.getDataSize(), "FBCh", 2, JucePlugin_VersionCode);
    out.writeIntBigEndian (0);     // numPrograms
    out.writeIntBigEndian (0);     // currentProgram
    out.writeRepeatedByte (0, 124);
    out.writeIntBigEndian ((int) chunk.getDataSize());
    jassert (out.getDataSize() == 16 + (size_t) bankChunkHeaderSize);
    out << chunk.getMemoryBlock();
    return out.getMemoryBlock();
}

juce::MemoryBlock PresetFiles::vst3PresetFile (const juce::String& componentClassId, const juce::MemoryBlock& componentState)
{
    jassert (componentClassId.length() == 32);

    juce::MemoryOutputStream out;
    writeFourCC (out, "VST3");
    out.writeInt (1);
    out.write (componentClassId.toRawUTF8(), 32);
    out.writeInt64 ((juce::int64) (vst3HeaderSize + componentState.getSize()));
    out << componentState;

    writeFourCC (out, "List");
    out.writeInt (1);
    writeFourCC (out, "Comp");
    out.writeInt64 (vst3HeaderSize);
    out.writeInt64 ((juce::int64) componentState.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock PresetFiles::fxpChunkProgram (const juce::String& name, int numParameters, const juce::MemoryBlock& stateBlob)
{
    juce::MemoryOutputStream out;
    writeRecordStart (out, (size_t) programHeaderSize - 8 + 4 + stateBlob.getSize(), "FPCh", 1, JucePlugin_VSTChunkStructureVersion);
    out.writeIntBigEndian (numParameters);
    writeName (out, name, maxProgramNameLength + 1);
    out.writeIntBigEndian ((int) stateBlob.getSize());
    out << stateBlob;
    return out.getMemoryBlock();
}

juce::MemoryBlock PresetFiles::fxbProgramBank (const juce::Array<BankProgram>& programs)
{
    juce::MemoryOutputStream records;

    for (const auto& program : programs)
    {
        writeRecordStart (records, (size_t) programHeaderSize - 8 + 4 * (size_t) program.values.size(), "FxCk", 1,
                          JucePlugin_VSTChunkStructureVersion);
        records.writeIntBigEndian (program.values.size());
        writeName (records, program.name, maxProgramNameLength + 1);

        for (auto value : program.values)
            records.writeFloatBigEndian (value);
    }

    juce::MemoryOutputStream out;
    writeRecordStart (out, (size_t) bankChunkHeaderSize - 8 - 4 + records.getDataSize(), "FxBk", 1, JucePlugin_VSTChunkStructureVersion);
    out.writeIntBigEndian (programs.size());
    out.writeIntBigEndian (0);     // currentProgram
    out.writeRepeatedByte (0, 124);
    out << records.getMemoryBlock();
    return out.getMemoryBlock();
}
