/*
 * Checks that a factory preset means the same thing whichever way it reaches the renderer: by
 * name, as single settings, or from a VST preset or bank file. The first tests run the tool once
 * for each way and compare the rendered audio and the saved state byte for byte. The later ones
 * check the printed list of presets, then call the bank's parser directly, with faulty JSON that
 * it must refuse and with a good bank whose values must survive unchanged.
 */
#include "RenderTestHelpers.h"

#include "FactoryBank.h"

namespace
{
    constexpr double rate = 44100.0;

    /** The bank file's presets as --set arguments, read here with JSON alone so that the
        renderer's own reading of the bank is what is tested. */
    std::vector<std::pair<juce::String, juce::StringArray>> bankAsSetArguments()
    {
        juce::var root;
        // A function that returns a value cannot use ASSERT, so a failed parse is only recorded
        // here. The list then stays empty, and the callers assert on its size before using it.
        EXPECT_TRUE (juce::JSON::parse (juce::File (ONDRAVELL_FACTORY_BANK).loadFileAsString(), root).wasOk());
        std::vector<std::pair<juce::String, juce::StringArray>> presets;

        if (auto* entries = root["presets"].getArray())
        {
            for (const auto& entry : *entries)
            {
                juce::StringArray arguments;

                // Each value becomes a single argument, so WET at 0.1 gives "--set=WET=0.1" and
                // the lists can be joined freely. An entry without a "values" object would be a
                // null pointer here.
                for (const auto& value : entry["values"].getDynamicObject()->getProperties())
                    arguments.add ("--set=" + value.name.toString() + "=" + value.value.toString());

                presets.emplace_back (entry["name"].toString(), arguments);
            }
        }

        return presets;
    }

    // A file that cannot be read gives an empty block, and two empty blocks are equal, so a
    // comparison means something only once the runs are known to have succeeded.
    juce::MemoryBlock contents (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }
}

// Renders each preset twice, by name and by its values, and expects the same bytes in the audio
// and in the state.
TEST (RenderPreset, EveryPresetRendersExactlyAsItsValuesThroughSet)
{
    ScratchFolder folder;
    writeWav (folder / "in.wav", makeHits (2, 12000, rate, 5), rate);
    const auto presets = bankAsSetArguments();
    // Without a lower bound, a bank that failed to load would let the loop pass without checking
    // anything.
    ASSERT_GE (presets.size(), 12u);

    for (const auto& [name, setArguments] : presets)
    {
        SCOPED_TRACE (name);
        // Seed, bit depth and tail are shared, so the two runs differ only in how the values come
        // in. Floating-point output keeps small differences that rounding to 16 or 24 bits could
        // hide.
        const juce::StringArray common { "--seed", "3", "--bits", "32f", "--tail", "0.3", (folder / "in.wav").getFullPathName() };

        auto byPreset = juce::StringArray { "--preset", name, "--save-state", (folder / "preset.state").getFullPathName() };
        byPreset.addArray (common);
        byPreset.add ((folder / "preset.wav").getFullPathName());

        // A copy, because the list from the bank is const. The output path is added last in both
        // commands, after the input that ends the common part.
        auto bySet = setArguments;
        bySet.addArray ({ "--save-state", (folder / "set.state").getFullPathName() });
        bySet.addArray (common);
        bySet.add ((folder / "set.wav").getFullPathName());

        const auto presetRun = runTool (byPreset);
        const auto setRun = runTool (bySet);
        ASSERT_EQ (presetRun.exitCode, 0) << presetRun.output;
        ASSERT_EQ (setRun.exitCode, 0) << setRun.output;

        EXPECT_TRUE (contents (folder / "preset.wav") == contents (folder / "set.wav"));
        EXPECT_TRUE (contents (folder / "preset.state") == contents (folder / "set.state"));
    }
}

// Expects the .fxp and .fxb files to carry the same values as the built-in bank, so a preset
// changed in one place but not in the other fails here.
TEST (RenderPreset, TheFactoryFxpAndFxbFilesLoadWithStateAsThePresets)
{
    ScratchFolder folder;
    writeWav (folder / "in.wav", makeHits (2, 12000, rate, 5), rate);
    const juce::File presetFiles (ONDRAVELL_PRESETS_DIR "/vst");
    const auto& bank = FactoryBank::builtIn();

    // The name picks the pair of files a run writes, name.wav and name.state, so two runs are
    // compared by giving them different names.
    const auto render = [&] (const juce::StringArray& settings, const juce::String& name)
    {
        auto arguments = settings;
        arguments.addArray ({ "--seed", "3", "--bits", "32f", "--tail", "0.3", "--save-state", (folder / (name + ".state")).getFullPathName(),
                              (folder / "in.wav").getFullPathName(), (folder / (name + ".wav")).getFullPathName() });
        return runTool (arguments);
    };

    for (size_t i = 0; i < bank.size(); ++i)
    {
        SCOPED_TRACE (bank[i].name);
        // The file is found by the preset's exact name, so renaming a preset in the bank calls for
        // renaming its .fxp file too.
        const auto byFile = render ({ "--state", presetFiles.getChildFile (bank[i].name + ".fxp").getFullPathName() }, "file");
        const auto byPreset = render ({ "--preset", bank[i].name }, "preset");
        ASSERT_EQ (byFile.exitCode, 0) << byFile.output;
        ASSERT_EQ (byPreset.exitCode, 0) << byPreset.output;

        EXPECT_TRUE (contents (folder / "file.wav") == contents (folder / "preset.wav"));
        EXPECT_TRUE (contents (folder / "file.state") == contents (folder / "preset.state"));
    }

    // The bank holds every preset; the first is the one taken, and one line says so.
    const auto bankFile = presetFiles.getChildFile ("Ondravell Factory.fxb");
    const auto byBank = render ({ "--state", bankFile.getFullPathName() }, "file");
    // Rendered again because "preset" still holds the last preset of the loop, while the bank file
    // is expected to give the first.
    const auto byPreset = render ({ "--preset", bank[0].name }, "preset");
    ASSERT_EQ (byBank.exitCode, 0) << byBank.output;
    EXPECT_TRUE (byBank.output.startsWith ("note: state file is a bank of " + juce::String ((int) bank.size())
                                           + " programs and Ondravell holds one, so its first program, '" + bank[0].name + "', is the one taken"))
        << byBank.output;
    EXPECT_TRUE (contents (folder / "file.wav") == contents (folder / "preset.wav"));
    EXPECT_TRUE (contents (folder / "file.state") == contents (folder / "preset.state"));
}

// Settings apply in the order given: a preset replaces what came before it, and a later --set
// changes the preset.
TEST (RenderPreset, SetAfterPresetAdjustsItAndSetBeforeItIsReplaced)
{
    ScratchFolder folder;
    const auto presets = bankAsSetArguments();
    ASSERT_FALSE (presets.empty());
    const auto& [name, setArguments] = presets.front();

    // Its name in another case finds it too.
    auto adjusted = juce::StringArray { "--set", "RELEASE=999", "--preset", name.toUpperCase(), "--set", "WET=0.75",
                                        "--save-state", (folder / "adjusted.state").getFullPathName() };
    // Leaves out RELEASE=999, since the preset that follows it sets every parameter. WET is given
    // twice here, so this also relies on the later --set winning.
    auto expected = setArguments;
    expected.addArray ({ "--set", "WET=0.75", "--save-state", (folder / "expected.state").getFullPathName() });

    // These runs name no input or output: saving the state alone is enough to compare settings.
    ASSERT_EQ (runTool (adjusted).exitCode, 0);
    ASSERT_EQ (runTool (expected).exitCode, 0);
    EXPECT_TRUE (contents (folder / "adjusted.state") == contents (folder / "expected.state"));

    // And the adjustment shows: the state differs from the preset's own.
    auto plain = juce::StringArray { "--preset", name, "--save-state", (folder / "plain.state").getFullPathName() };
    ASSERT_EQ (runTool (plain).exitCode, 0);
    // Guards against both states being equal because WET=0.75 had no effect. It needs the first
    // preset's own WET to be something other than 0.75.
    EXPECT_FALSE (contents (folder / "plain.state") == contents (folder / "adjusted.state"));
}

// Expects one line for each preset, in the bank's order, with the name at the start and the
// description at the end.
TEST (RenderPreset, ListPresetsPrintsEveryNameWithItsDescription)
{
    const auto run = runTool ({ "--list-presets" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::StringArray lines;
    // Trimmed so that the line break at the end of the output cannot add an empty line to the
    // count.
    lines.addLines (run.output.trimEnd());
    const auto& bank = FactoryBank::builtIn();
    ASSERT_EQ ((size_t) lines.size(), bank.size());

    for (size_t i = 0; i < bank.size(); ++i)
    {
        // The space is part of the match, so a longer name that merely begins with this one does
        // not pass.
        EXPECT_TRUE (lines[(int) i].startsWith (bank[i].name + " ")) << lines[(int) i];
        EXPECT_TRUE (lines[(int) i].endsWith (bank[i].description)) << lines[(int) i];
    }
}

//==============================================================================
struct BadBankCase
{
    const char* what;
    // The word VALUES stands for the full set of good values, so a case spells out only its fault.
    const char* json;
    const char* message;

    friend void PrintTo (const BadBankCase& c, std::ostream* os)    { *os << c.what; }
};

class FactoryBankRefuses  : public testing::TestWithParam<BadBankCase> {};

// Passes only if the parser throws a runtime_error whose text holds the expected part. An
// exception of another type is not caught here and fails the test.
TEST_P (FactoryBankRefuses, ABankThatIsNotOneWithItsFault)
{
    // Twelve good values, into which each case puts its fault.
    const juce::String values = R"("ATTACK": 8, "RELEASE": 80, "LP_PRE": 100, "LP_POST": 7000, "HP_POST": 450, "ROOM_SIZE": 0,
                                   "DAMPING": 1, "MIX": 0.1, "WIDTH": 0, "PAN": 0.5, "WET": 0.1, "GAIN": 0)";
    // Replaces each occurrence, as the case with two presets needs, and minds case, so the
    // "values" key itself is left alone.
    const auto json = juce::String (GetParam().json).replace ("VALUES", values);

    try
    {
        FactoryBank::parse (json);
        FAIL() << "accepted: " << json;
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_TRUE (juce::String (error.what()).contains (GetParam().message)) << error.what();
    }
}

// Several cases sit just past a limit: a name of 25 characters where 24 are allowed, and 20001
// where the range ends at 20000. "A" and "a" count as the same name. Where a fault is a second WET
// or LP_POST after the good one, the case relies on the later value being the one read.
INSTANTIATE_TEST_SUITE_P (Cases, FactoryBankRefuses, testing::Values (
    BadBankCase { "not JSON",          R"({"presets": [)",                                                                 "not JSON" },
    BadBankCase { "no presets",        R"({"presets": []})",                                                              "needs \"presets\"" },
    BadBankCase { "name too long",     R"({"presets": [{"name": "A Name Of Twenty-Five Chr", "description": "d", "values": {VALUES}}]})", "longer than 24" },
    BadBankCase { "no name",           R"({"presets": [{"description": "d", "values": {VALUES}}]})",                     "needs a \"name\"" },
    BadBankCase { "two lines",         R"({"presets": [{"name": "A", "description": "one\ntwo", "values": {VALUES}}]})", "one-line \"description\"" },
    BadBankCase { "same name twice",   R"({"presets": [{"name": "A", "description": "d", "values": {VALUES}},
                                                       {"name": "a", "description": "d", "values": {VALUES}}]})",        "two presets are called \"a\"" },
    BadBankCase { "unknown id",        R"({"presets": [{"name": "A", "description": "d", "values": {VALUES, "SNARES": 1}}]})", "unknown parameter SNARES" },
    BadBankCase { "missing value",     R"({"presets": [{"name": "A", "description": "d", "values": {"ATTACK": 8}}]})",  "needs a number for RELEASE" },
    BadBankCase { "text for a value",  R"({"presets": [{"name": "A", "description": "d", "values": {VALUES, "WET": "0.5"}}]})", "needs a number for WET" },
    BadBankCase { "out of range",      R"({"presets": [{"name": "A", "description": "d", "values": {VALUES, "LP_POST": 20001}}]})", "LP_POST 20001 is outside its range 10 to 20000" }),
    [] (const testing::TestParamInfo<BadBankCase>& testCase)
    {
        // Replacing spaces is enough here, since these titles hold only letters and spaces. One
        // with punctuation would not be a valid test name.
        return juce::String (testCase.param.what).replaceCharacter (' ', '_').toStdString();
    });

// The JSON lists the parameters in reverse, GAIN first and ATTACK last, so values stored in the
// order they were read would land in the wrong slots.
TEST (FactoryBank, ReadsTheValuesInHostOrderAndPrintsThemBackExactly)
{
    const auto presets = FactoryBank::parse (R"({"presets": [{"name": "Tight", "description": "d", "values":
        {"GAIN": -1.5, "WET": 0.1, "PAN": 0.5, "WIDTH": 0, "MIX": 0.1, "DAMPING": 1, "ROOM_SIZE": 0, "HP_POST": 450,
         "LP_POST": 7000, "LP_PRE": 100, "RELEASE": 80, "ATTACK": 0.01}}]})");

    ASSERT_EQ (presets.size(), 1u);
    EXPECT_EQ (presets[0].values[ParameterTable::attack], 0.01);
    EXPECT_EQ (presets[0].values[ParameterTable::gain], -1.5);

    // The text must be the shortest that gives the number back: 7000 without a decimal point, and
    // 0.01 without stray digits.
    const auto settings = FactoryBank::settingsOf (presets[0]);
    EXPECT_EQ (settings["ATTACK"], "0.01");
    EXPECT_EQ (settings["LP_POST"], "7000");
    EXPECT_EQ (settings["GAIN"], "-1.5");
    // The result points into the list passed in, so it is good only while that list lives. Case is
    // ignored, which fits the parser's refusal of two names that differ only in case.
    EXPECT_EQ (FactoryBank::find (presets, "TIGHT"), &presets[0]);
    EXPECT_EQ (FactoryBank::find (presets, "Loose"), nullptr);
}
