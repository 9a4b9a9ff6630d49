/*
    The factory presets as hosts load them: every .vstpreset through JUCE's VST3
    hosting (which reads preset files with the VST3 SDK's own PresetFile), every
    .fxp and the .fxb bank into the built VST 2.4 through our small host. Each must
    give the values of the bank file, as the plug-in itself reads them from text.
*/

#include "BuiltVst2Plugin.h"
#include "JuceHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    struct BankPreset
    {
        juce::String name;
        juce::StringArray valueTexts;   // in host-index order
    };

    /** The bank file, read here on its own terms: the test shares no code with the
        generator that made the preset files. */
    std::vector<BankPreset> readBank()
    {
        juce::var root;
        const auto parsed = juce::JSON::parse (juce::File (ONDRAVELL_FACTORY_BANK).loadFileAsString(), root);
        std::vector<BankPreset> presets;

        if (parsed.failed() || root["presets"].getArray() == nullptr)
            return presets;

        for (const auto& entry : *root["presets"].getArray())
        {
            BankPreset preset { entry["name"].toString(), {} };

            for (const auto& parameter : BuiltPlugins::parameters)
                preset.valueTexts.add (juce::String ((double) entry["values"][parameter.id], 12));

            presets.push_back (preset);
        }

        return presets;
    }

    juce::File presetFolder (const char* variable, const char* builtFolder)
    {
        return juce::File (BuiltPlugins::pathFromEnvironmentOr (variable, builtFolder));
    }

    juce::File vst3Presets()   { return presetFolder ("ONDRAVELL_TEST_VST3_PRESETS", ONDRAVELL_PRESETS_DIR "/vst3"); }
    juce::File vstPresets()    { return presetFolder ("ONDRAVELL_TEST_VST_PRESETS", ONDRAVELL_PRESETS_DIR "/vst"); }

    juce::StringArray fileNames (const juce::File& folder, const juce::String& pattern)
    {
        juce::StringArray names;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, pattern))
            names.add (file.getFileNameWithoutExtension());

        names.sort (true);
        return names;
    }

    /** Loads a .vstpreset file as a host does, through the instance's VST3 client;
        then saves the instance as a preset file again. */
    bool loadVst3Preset (juce::AudioPluginInstance& instance, const juce::MemoryBlock& file, juce::MemoryBlock& savedAgain)
    {
        struct Visitor  : juce::ExtensionsVisitor
        {
            explicit Visitor (const juce::MemoryBlock& presetFile) : data (presetFile) {}

            void visitVST3Client (const VST3Client& client) override
            {
                loaded = client.setPreset (data);
                saved = client.getPreset();
            }

            const juce::MemoryBlock& data;
            bool loaded = false;
            juce::MemoryBlock saved;
        };

        Visitor visitor (file);
        instance.getExtensions (visitor);
        savedAgain = visitor.saved;
        return visitor.loaded;
    }

    /** The 'Comp' chunk of a .vstpreset file: the component state, found through the
        file's chunk list. Empty if the file has none. */
    juce::MemoryBlock componentStateIn (const juce::MemoryBlock& file)
    {
        const auto* data = static_cast<const char*> (file.getData());
        const auto size = (juce::int64) file.getSize();

        if (size < 48 || std::memcmp (data, "VST3", 4) != 0)
            return {};

        const auto listOffset = (juce::int64) juce::ByteOrder::littleEndianInt64 (data + 40);

        if (listOffset < 48 || listOffset + 8 > size || std::memcmp (data + listOffset, "List", 4) != 0)
            return {};

        const auto numEntries = (int) juce::ByteOrder::littleEndianInt (data + listOffset + 4);

        for (int i = 0; i < numEntries && listOffset + 8 + 20 * (i + 1) <= size; ++i)
        {
            const auto* entry = data + listOffset + 8 + 20 * i;
            const auto offset = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 4);
            const auto length = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 12);

            if (std::memcmp (entry, "Comp", 4) == 0 && offset >= 0 && length >= 0 && offset + length <= size)
                return juce::MemoryBlock (data + offset, (size_t) length);
        }

        return {};
    }

    juce::StringArray bankNames()
    {
        juce::StringArray names;

        for (const auto& preset : readBank())
            names.add (preset.name);

        names.sort (true);
        return names;
    }
}

TEST (FactoryPresetFiles, OnePresetFilePerBankEntryForEachFormat)
{
    ASSERT_GE (readBank().size(), 12u);
    EXPECT_EQ (fileNames (vst3Presets(), "*.vstpreset"), bankNames());
    EXPECT_EQ (fileNames (vstPresets(), "*.fxp"), bankNames());
    EXPECT_TRUE (vstPresets().getChildFile ("Ondravell Factory.fxb").existsAsFile());
}

//==============================================================================
TEST (FactoryPresetsInVst3, EveryPresetFileSetsTheBankValues)
{
    JuceHost host;
    const auto bank = readBank();
    ASSERT_FALSE (bank.empty());

    for (const auto& preset : bank)
    {
        SCOPED_TRACE (preset.name);
        juce::String error;
        auto instance = host.load (JuceHost::Format::vst3, error);
        ASSERT_NE (instance, nullptr) << error;

        juce::MemoryBlock file;
        ASSERT_TRUE (vst3Presets().getChildFile (preset.name + ".vstpreset").loadFileAsData (file));
        juce::MemoryBlock savedAgain;
        ASSERT_TRUE (loadVst3Preset (*instance, file, savedAgain));

        // The file holds the very component state the plug-in's wrapper writes for it.
        const auto componentState = componentStateIn (file);
        EXPECT_FALSE (componentState.isEmpty());
        EXPECT_TRUE (componentState == componentStateIn (savedAgain));

        // JUCE's hosting adds a bypass parameter of its own behind the plug-in's.
        const auto& parameters = instance->getParameters();
        ASSERT_GE (parameters.size(), BuiltPlugins::numParameters);

        for (int i = 0; i < BuiltPlugins::numParameters; ++i)
        {
            // The value the plug-in itself makes of the bank's number, as when a host types
            // it. A linear parameter keeps its plain value, so what it reports may differ
            // from that in the last bit of the float; the text it shows may not differ.
            const auto* parameter = parameters[i];
            const auto expected = parameter->getValueForText (preset.valueTexts[i]);
            const auto id = BuiltPlugins::parameters[(size_t) i].id;

            EXPECT_NEAR (parameter->getValue(), expected, 1.0e-6f) << id << " " << preset.valueTexts[i];
            EXPECT_EQ (parameter->getText (parameter->getValue(), 64), parameter->getText (expected, 64)) << id;
        }
    }
}

//==============================================================================
TEST (FactoryPresetsInLv2, EveryPresetOfTheBundleSetsTheBankValues)
{
    JuceHost host;
    juce::String error;
    auto instance = host.load (JuceHost::Format::lv2, error);
    ASSERT_NE (instance, nullptr) << error;

    // LV2 presets are the programs of JUCE's LV2 host, in no order of ours.
    const auto bank = readBank();
    ASSERT_EQ (instance->getNumPrograms(), (int) bank.size());

    for (const auto& preset : bank)
    {
        SCOPED_TRACE (preset.name);
        int program = -1;

        for (int i = 0; i < instance->getNumPrograms(); ++i)
            if (instance->getProgramName (i) == preset.name)
                program = i;

        ASSERT_GE (program, 0);
        instance->setCurrentProgram (program);

        // A preset sets the control ports to the bank's numbers (read back through the
        // host's normalised view of the port, hence the float tolerance).
        for (int i = 0; i < BuiltPlugins::numParameters; ++i)
        {
            const auto& facts = BuiltPlugins::parameters[(size_t) i];
            const juce::AudioProcessorParameter* parameter = nullptr;

            for (auto* candidate : instance->getParameters())
                if (candidate->getName (100) == facts.name)
                    parameter = candidate;

            ASSERT_NE (parameter, nullptr) << facts.name;
            const auto expected = preset.valueTexts[i].getFloatValue();
            EXPECT_NEAR (parameter->getText (parameter->getValue(), 64).getFloatValue(), expected,
                         1.0e-5f * juce::jmax (1.0f, std::abs (expected))) << facts.id;
        }
    }
}

//==============================================================================
namespace
{
    VstIntPtr answeringHost (AEffect*, int opcode, int, VstIntPtr, void* const, float)
    {
        return opcode == audioMasterVersion ? 2400 : 0;
    }

    /** One effect of the built VST 2.4, opened and closed as a host does. */
    class Vst2Effect
    {
    public:
        Vst2Effect()
        {
            if (auto entry = BuiltPlugins::vst2EntryPoint())
                effect = entry (answeringHost);

            if (effect != nullptr)
                dispatch (effOpen);
        }

        ~Vst2Effect()
        {
            if (effect != nullptr)
                dispatch (effClose);
        }

        bool isLoaded() const   { return effect != nullptr; }

        VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr)
        {
            return effect->dispatcher (effect, opcode, index, value, ptr, 0.0f);
        }

        /** Every parameter set from text, through the plug-in's own parsing. */
        void setFromText (const juce::StringArray& texts)
        {
            for (int i = 0; i < texts.size(); ++i)
            {
                auto text = texts[i].toStdString();
                dispatch (effString2Parameter, i, 0, text.data());
            }
        }

        std::vector<float> values() const
        {
            std::vector<float> result;

            for (int i = 0; i < effect->numParams; ++i)
                result.push_back (effect->getParameter (effect, i));

            return result;
        }

        AEffect* effect = nullptr;
    };

    juce::uint32 bigEndianAt (const juce::MemoryBlock& data, size_t offset)
    {
        return juce::ByteOrder::bigEndianInt (static_cast<const char*> (data.getData()) + offset);
    }

    constexpr size_t programHeaderSize = 56;   // an fxProgram record up to its values or chunk size
    constexpr size_t bankHeaderSize = 156;     // an fxBank record up to its programs
}

TEST (FactoryPresetsInVst2, EveryFxpChunkSetsTheBankValues)
{
    for (const auto& preset : readBank())
    {
        SCOPED_TRACE (preset.name);
        juce::MemoryBlock file;
        ASSERT_TRUE (vstPresets().getChildFile (preset.name + ".fxp").loadFileAsData (file));
        ASSERT_GT (file.getSize(), programHeaderSize + 4);

        EXPECT_EQ (bigEndianAt (file, 0), juce::ByteOrder::bigEndianInt ("CcnK"));
        EXPECT_EQ (bigEndianAt (file, 4), file.getSize() - 8);
        EXPECT_EQ (bigEndianAt (file, 8), juce::ByteOrder::bigEndianInt ("FPCh"));
        EXPECT_EQ (bigEndianAt (file, 16), juce::ByteOrder::bigEndianInt ("OdVl"));
        EXPECT_EQ (juce::String (static_cast<const char*> (file.getData()) + 28), preset.name);

        const auto chunkSize = bigEndianAt (file, programHeaderSize);
        ASSERT_EQ (programHeaderSize + 4 + chunkSize, file.getSize());

        // As a host loads a program file: the chunk goes back to the plug-in as a preset.
        Vst2Effect loaded, typed;
        ASSERT_TRUE (loaded.isLoaded() && typed.isLoaded());
        EXPECT_EQ (bigEndianAt (file, 24), (juce::uint32) loaded.effect->numParams);

        loaded.dispatch (effSetChunk, 1, (VstIntPtr) chunkSize, static_cast<char*> (file.getData()) + programHeaderSize + 4);
        typed.setFromText (preset.valueTexts);
        EXPECT_EQ (loaded.values(), typed.values());
    }
}

TEST (FactoryPresetsInVst2, TheFxbBankHoldsEveryPresetAsParameterValues)
{
    juce::MemoryBlock file;
    ASSERT_TRUE (vstPresets().getChildFile ("Ondravell Factory.fxb").loadFileAsData (file));
    ASSERT_GT (file.getSize(), bankHeaderSize);

    EXPECT_EQ (bigEndianAt (file, 0), juce::ByteOrder::bigEndianInt ("CcnK"));
    EXPECT_EQ (bigEndianAt (file, 4), file.getSize() - 8);
    EXPECT_EQ (bigEndianAt (file, 8), juce::ByteOrder::bigEndianInt ("FxBk"));
    EXPECT_EQ (bigEndianAt (file, 16), juce::ByteOrder::bigEndianInt ("OdVl"));

    const auto bank = readBank();
    ASSERT_EQ (bigEndianAt (file, 24), bank.size());

    auto offset = bankHeaderSize;

    for (const auto& preset : bank)
    {
        SCOPED_TRACE (preset.name);
        ASSERT_LE (offset + programHeaderSize, file.getSize());
        EXPECT_EQ (bigEndianAt (file, offset + 8), juce::ByteOrder::bigEndianInt ("FxCk"));
        EXPECT_EQ (juce::String (static_cast<const char*> (file.getData()) + offset + 28), preset.name);

        const auto numParams = (int) bigEndianAt (file, offset + 24);
        ASSERT_EQ (numParams, BuiltPlugins::numParameters);
        ASSERT_LE (offset + programHeaderSize + 4 * (size_t) numParams, file.getSize());

        Vst2Effect typed, loaded;
        ASSERT_TRUE (typed.isLoaded() && loaded.isLoaded());
        typed.setFromText (preset.valueTexts);

        // As a host loads a program of parameter values.
        for (int i = 0; i < numParams; ++i)
        {
            const auto bits = bigEndianAt (file, offset + programHeaderSize + 4 * (size_t) i);
            float value;
            std::memcpy (&value, &bits, sizeof (value));
            loaded.effect->setParameter (loaded.effect, i, value);
        }

        EXPECT_EQ (loaded.values(), typed.values());
        offset += programHeaderSize + 4 * (size_t) numParams;
    }

    EXPECT_EQ (offset, file.getSize());
}
