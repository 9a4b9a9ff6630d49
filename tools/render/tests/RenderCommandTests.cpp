/*
 * Checks the renderer's single-file command line by running it as a program and comparing what it
 * writes and prints with values worked out in the test. Sound is compared with the plug-in's
 * processor driven directly in this process, or with the input times a known gain. The parameter
 * list and saved states are compared with a fresh processor's own names and text conversions. A
 * large table of bad command lines must each end in one error line and an unchanged folder. Every
 * run that needs files gets them in a ScratchFolder, prepared before runTool is called.
 */
#include "RenderTestHelpers.h"

#include "ChildProgram.h"
#include "ParameterText.h"
#include "Plot.h"
#include "plugin/state/StateBlob.h"

#include <regex>

namespace
{
    // The inputs written here use this rate, and the sample counts expected for tails follow from
    // it: 0.25 s is 11025 samples, 0.1 s is 4410.
    constexpr double rate = 44100.0;

    // Works on a copy, so the test case keeps its placeholders. endlessInput() is called for each
    // argument, whether or not it holds "{endless}", so on Windows the sparse file is made by the
    // first case that comes through here.
    juce::StringArray withPaths (juce::StringArray arguments, const ScratchFolder& folder)
    {
        for (auto& argument : arguments)
            argument = argument.replace ("{dir}", folder.get().getFullPathName())
                               .replace ("{endless}", endlessInput().getFullPathName());

        return arguments;
    }

    /** The cells of --list's table: columns are separated by two or more spaces. */
    juce::Array<juce::StringArray> listedRows (const juce::String& text)
    {
        // At least two spaces, because cells hold single ones: "0.01 .. 1000.00 ms" must stay one
        // cell. It is static so that the pattern is compiled only once.
        static const std::regex separator (" {2,}");
        juce::StringArray lines;
        // Without trimEnd, blank lines at the end of the output could add empty rows and spoil the
        // row count the tests check.
        lines.addLines (text.trimEnd());
        juce::Array<juce::StringArray> rows;

        for (const auto& line : lines)
        {
            // Leading spaces are removed because an indented line would otherwise begin with an
            // empty cell. The string needs a name of its own: the iterator below points into it
            // while it runs.
            const auto trimmed = line.trim().toStdString();
            juce::StringArray cells;

            // The -1 asks for the text between the matches, which here are the cells, rather than
            // for the separators.
            for (std::sregex_token_iterator cell (trimmed.begin(), trimmed.end(), separator, -1), end; cell != end; ++cell)
                cells.add (juce::String (cell->str()));

            rows.add (cells);
        }

        return rows;
    }

    // Compares bits, not values: 0.0 and -0.0 count as different, and a NaN equals another of the
    // same bits. On the first mismatch it returns false and describes it in difference, which is
    // left untouched when the buffers agree.
    bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, juce::String& difference)
    {
        // The shapes must agree first, as the loops below read both buffers by the channel and
        // sample counts of a.
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        {
            difference = "shape " + juce::String (a.getNumChannels()) + "x" + juce::String (a.getNumSamples())
                       + " vs " + juce::String (b.getNumChannels()) + "x" + juce::String (b.getNumSamples());
            return false;
        }

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (std::memcmp (a.getReadPointer (channel, i), b.getReadPointer (channel, i), sizeof (float)) != 0)
                {
                    difference = "channel " + juce::String (channel) + " sample " + juce::String (i) + ": "
                               + juce::String (a.getSample (channel, i), 9) + " vs " + juce::String (b.getSample (channel, i), 9);
                    return false;
                }

        return true;
    }
}

//==============================================================================
struct RenderMatchCase
{
    int numChannels;
    int blockSize;

    friend void PrintTo (const RenderMatchCase& c, std::ostream* os)    { *os << c.numChannels << " channels, blocks of " << c.blockSize; }
};

class RenderMatchesProcessor  : public testing::TestWithParam<RenderMatchCase> {};

// The program and a processor in this process get the same input, seed, settings and block size,
// and must produce the same floats.
TEST_P (RenderMatchesProcessor, BitForBitWithTheSameSeedAndBlockSize)
{
    const auto [numChannels, blockSize] = GetParam();
    ScratchFolder folder;
    writeWav (folder / "in.wav", makeHits (numChannels, 30000, rate, 3), rate);

    // Float output keeps the processor's samples unrounded; at 16 or 24 bits an exact comparison
    // with the buffer would not be possible.
    const auto run = runTool ({ "--seed", "77", "--block-size", juce::String (blockSize), "--tail", "0.25",
                                "--bits", "32f", "--set", "RELEASE=200", "--set", "ROOM_SIZE=0.4",
                                (folder / "in.wav").getFullPathName(), (folder / "out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    OndravellAudioProcessor processor;
    // getValueForText turns plain units into the normalised value that setValue expects, so "200"
    // here stands for the same setting as RELEASE=200 on the command line.
    processor.releaseParam->setValue (processor.releaseParam->getValueForText ("200"));
    processor.roomSizeParam->setValue (processor.roomSizeParam->getValueForText ("0.4"));
    processor.setNoiseSeed (77);
    // The input is read back from the file rather than taken from makeHits, so any rounding done
    // in writing it is the same on both sides. The tail is given in samples: 0.25 * 44100 = 11025.
    const auto expected = processDirectly (processor, readWav (folder / "in.wav"), rate, blockSize, 11025);

    juce::String difference;
    EXPECT_TRUE (sameSamples (readWav (folder / "out.wav"), expected, difference)) << difference;
}

// The 30000 input samples are exactly 300 blocks of 100, but 58 blocks of 512 with 304 samples
// over, so input lengths that do and do not fit the block size are both covered.
INSTANTIATE_TEST_SUITE_P (Layouts, RenderMatchesProcessor,
                          testing::Values (RenderMatchCase { 1, 100 }, RenderMatchCase { 2, 512 }));

//==============================================================================
TEST (RenderCommand, WetZeroRendersTheInputTimesGainAndWritesItsPicture)
{
    ScratchFolder folder;
    // The buffer is kept because the expected output is computed from it, and written at 32 bits
    // so that storing it adds no rounding that matters against the tolerance of 1.0e-6.
    const auto input = makeHits (2, 20000, rate, 5);
    writeWav (folder / "in.wav", input, rate, 32);

    // An empty text means that no GAIN is given, so the gain the processor starts with applies: +1
    // dB, a factor of about 1.122. With -6 dB the factor is about 0.501.
    for (const auto& [gainText, gainDb] : { std::pair<juce::String, float> { "", 1.0f },     // the initial +1 dB
                                            std::pair<juce::String, float> { "-6", -6.0f } })
    {
        juce::StringArray arguments { "--set", "WET=0", "--bits", "32f", "--tail", "0.1", "--quiet",
                                      "--plot", (folder / "out.png").getFullPathName(),
                                      (folder / "in.wav").getFullPathName(), (folder / "out.wav").getFullPathName() };
        if (gainText.isNotEmpty())
            arguments.addArray ({ "--set", "GAIN=" + gainText });

        const auto run = runTool (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto output = readWav (folder / "out.wav");
        // This must stop the test on failure, since the loop below takes its length from the
        // output. The tail adds 0.1 * 44100 = 4410 samples.
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples() + 4410);
        const auto gain = juce::Decibels::decibelsToGain (gainDb);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                // With WET at 0 nothing may ring on, so the samples after the input's end are
                // expected to be silent.
                const auto expected = i < input.getNumSamples() ? input.getSample (channel, i) * gain : 0.0f;
                ASSERT_NEAR (output.getSample (channel, i), expected, 1.0e-6f) << "gain " << gainDb << " channel " << channel << " sample " << i;
            }
    }

    // Only the requested files are left; the temporary ones have been moved into place.
    const auto files = folder.snapshot();
    // The three are in.wav, out.wav and out.png; the second round wrote over the output and
    // picture of the first.
    EXPECT_EQ (files.size(), 3u);
    EXPECT_EQ (files.count ("out.png"), 1u);

    // A picture that cannot be decoded comes back as a null image of width 0, so the size checks
    // catch that too.
    const auto picture = juce::ImageFileFormat::loadFrom (folder / "out.png");
    EXPECT_EQ (picture.getWidth(), Plot::width);
    EXPECT_EQ (picture.getHeight(), Plot::height);
}

//==============================================================================
TEST (RenderCommand, NamesOutsideAsciiAreReadAndWrittenAsTheyAre)
{
    // A folder and files named in German and Japanese, as a producer's session may be
    // (on Windows they reach the renderer as UTF-16, which its ANSI argv would lose).
    ScratchFolder folder;
    // CharPointer_UTF8 is needed because a juce::String made from a plain char pointer expects
    // ASCII. The letters are written as UTF-8 bytes, so the source file's own encoding does not
    // matter. A hex escape takes in every hex digit that follows it, so a letter from a to f
    // straight after one would need a split literal.
    const auto session = folder / juce::String (juce::CharPointer_UTF8 ("Schlagzeug-Spuren \xc3\x84\xc3\x96\xc3\x9c"));
    ASSERT_TRUE (session.createDirectory());

    const auto input = session.getChildFile (juce::CharPointer_UTF8 ("trommel \xc3\x9f.wav"));
    const auto output = session.getChildFile (juce::CharPointer_UTF8 ("ausgabe \xe9\x9f\xb3.wav"));
    const auto state = session.getChildFile (juce::CharPointer_UTF8 ("zustand \xe9\x9f\xb3.state"));
    writeWav (input, makeHits (2, 20000, rate, 6), rate);
    // The same sound under an ASCII name; its render is the reference for the one with the other
    // names.
    writeWav (folder / "plain.wav", makeHits (2, 20000, rate, 6), rate);

    // With the same seed and settings the two runs can differ only in their paths, so their
    // samples must be identical.
    const juce::StringArray settings { "--seed", "4", "--set", "WET=0.4", "--quiet" };
    auto named = settings;
    named.addArray ({ "--save-state", state.getFullPathName(), input.getFullPathName(), output.getFullPathName() });
    auto plain = settings;
    plain.addArray ({ (folder / "plain.wav").getFullPathName(), (folder / "plain-out.wav").getFullPathName() });

    const auto run = runTool (named);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    ASSERT_EQ (runTool (plain).exitCode, 0);

    juce::String difference;
    EXPECT_TRUE (sameSamples (readWav (output), readWav (folder / "plain-out.wav"), difference)) << difference;
    // The sound comparison says nothing about the state file, so its name is checked separately.
    EXPECT_TRUE (state.existsAsFile());

    // Only what was asked for: no file under a mangled name beside them.
    EXPECT_EQ (session.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

//==============================================================================
TEST (RenderCommand, ListShowsTheTwelveParametersLikeAHost)
{
    const auto run = runTool ({ "--list" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto rows = listedRows (run.output);
    // One heading and twelve parameters. The test stops here if the count is wrong, because the
    // rows are then read by index.
    ASSERT_EQ (rows.size(), 13) << run.output;
    EXPECT_EQ (rows[0], juce::StringArray ({ "#", "ID", "Name", "Range", "Default", "Current" }));

    OndravellAudioProcessor processor;

    for (auto* parameter : processor.getParameters())
    {
        // The cast to a reference throws if a parameter is of another type, which fails the test
        // instead of passing over that parameter.
        const auto& ours = dynamic_cast<CustomAudioParameterGeneral&> (*parameter);
        // Row 0 is the heading, so parameter 0 stands in row 1.
        const auto& row = rows[ours.getParameterIndex() + 1];
        EXPECT_EQ (row[0], juce::String (ours.getParameterIndex()));
        EXPECT_EQ (row[1], ours.id);
        EXPECT_EQ (row[2], ours.name);
    }

    // These rows fix the text of ranges and values, with decimals and units that differ from one
    // parameter to the next. GAIN shows why Default and Current are separate columns: its default
    // is 0.00 dB, but a new processor starts at 1.00 dB.
    EXPECT_EQ (rows[2],  juce::StringArray ({ "1", "RELEASE", "Release", "0.01 .. 1000.00 ms", "80.00 ms", "80.00 ms" }));
    EXPECT_EQ (rows[4],  juce::StringArray ({ "3", "LP_POST", "LP Post", "10.000 .. 20000.000 Hz", "7000.000 Hz", "7000.000 Hz" }));
    EXPECT_EQ (rows[10], juce::StringArray ({ "9", "PAN", "Pan", "0.00 .. 1.00", "0.50", "0.50" }));
    EXPECT_EQ (rows[12], juce::StringArray ({ "11", "GAIN", "Gain", "-12.00 .. 12.00 dB", "0.00 dB", "1.00 dB" }));
}

//==============================================================================
TEST (RenderCommand, SetInPlainUnitsLandsOnTheParametersOwnTextConversion)
{
    // The spellings vary on purpose: a bare number, a unit after a space, a unit directly
    // attached, a negative value, an id in small letters and a number without its leading zero.
    const std::pair<const char*, const char*> settings[] = { { "RELEASE", "200" }, { "ATTACK", "0.5 ms" }, { "LP_POST", "6000" },
                                                            { "HP_POST", "450.5Hz" }, { "WET", "0.3" }, { "PAN", "0.25" },
                                                            { "GAIN", "-3.5" }, { "room_size", ".4" } };
    ScratchFolder folder;
    // No INPUT or OUTPUT is named, so the run applies the settings and only saves the state.
    juce::StringArray arguments { "--save-state", (folder / "preset.state").getFullPathName() };

    for (const auto& [id, value] : settings)
        arguments.addArray ({ "--set", juce::String (id) + "=" + value });

    const auto run = runTool (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::MemoryBlock blob;
    ASSERT_TRUE ((folder / "preset.state").loadFileAsData (blob));
    // Undoes the binary framing JUCE puts around a state's XML and gives null if the blob is not
    // in that form, which the next line checks before the attributes are read.
    const auto saved = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (saved, nullptr);

    // The blob holds each normalised value exactly; a processor given the parameter's
    // own conversion of the same text must hold the same one.
    OndravellAudioProcessor reference;

    for (const auto& [id, value] : settings)
    {
        // Looks the parameter up by the id as typed, so "room_size" must be found here as well.
        // The attribute further down is read by the parameter's own id instead.
        auto* parameter = ParameterText::find (reference, id);
        ASSERT_NE (parameter, nullptr) << id;

        // Strips the unit, so that the reference converts a bare number: "0.5 ms" becomes "0.5"
        // and "450.5Hz" becomes "450.5".
        const auto number = juce::String (value).retainCharacters ("-.0123456789");
        parameter->setValue (parameter->getValueForText (number));
        // The attribute is read as a double and narrowed to float, the type getValue returns; the
        // equality is exact, with no tolerance.
        EXPECT_EQ ((float) saved->getDoubleAttribute (parameter->id), parameter->getValue()) << id << "=" << value;
    }

    // The saved state comes back as the starting point of a later run.
    const auto listing = runTool ({ "--state", (folder / "preset.state").getFullPathName(), "--list" });
    ASSERT_EQ (listing.exitCode, 0) << listing.output;
    const auto rows = listedRows (listing.output);
    ASSERT_EQ (rows.size(), 13) << listing.output;
    // Column 5 is Current. Row 2 holds parameter 1, RELEASE, which was set to 200.
    EXPECT_EQ (rows[2][5], "200.00 ms");
    EXPECT_EQ (rows[11][5], "0.30 %");
}

//==============================================================================
struct BadInputCase
{
    // Shown in failures and turned into the test's name, so it must be unique and made of letters,
    // digits and spaces.
    const char* what;
    // May contain "{dir}" and "{endless}", which withPaths fills in when the test runs.
    juce::StringArray arguments;
    // A part of the error line, compared as it stands; placeholders are not expanded here, so it
    // must not contain a path.
    const char* message;

    friend void PrintTo (const BadInputCase& c, std::ostream* os)    { *os << c.what; }
};

class RenderBadInput  : public testing::TestWithParam<BadInputCase>
{
protected:
    // Builds the inputs anew for every case. The byte tables are written with sizeof, so the zeros
    // inside them are kept; taken as C strings they would end at the first one.
    void SetUp() override
    {
        writeWav (folder / "in.wav", makeHits (1, 4000, rate, 1), rate, 16);
        writeWav (folder / "three.wav", makeHits (3, 4000, rate, 2), rate, 16);
        (folder / "text.wav").replaceWithText ("not audio at all\n");
        (folder / "garbage.state").replaceWithText ("<ONDRAVELL RELEASE=\"0.5\"/>");
        (folder / "nested.state").replaceWithData (deeplyNestedState.getData(), deeplyNestedState.getSize());
        // A second name for in.wav, so that a comparison of paths alone would not notice that the
        // output is the input. If the link cannot be made, the test body does not run.
        ASSERT_TRUE (makeLinkTo (folder / "in.wav", folder / "link.wav"));
        (folder / "huge-samples.aiff").replaceWithData (hugeSampleAiff, sizeof (hugeSampleAiff));
        (folder / "mask-for-one.wav").replaceWithData (maskForOneChannelWav, sizeof (maskForOneChannelWav));
        (folder / "huge-bext.wav").replaceWithData (hugeBextWav, sizeof (hugeBextWav));
        (folder / "huge-appl.aiff").replaceWithData (hugeApplAiff, sizeof (hugeApplAiff));
        (folder / "foreign.fxp").replaceWithData (foreignProgram, sizeof (foreignProgram));
    }

    // A VST 2.4 program of an empty chunk for the plug-in with the id 'Abcd'.
    static constexpr unsigned char foreignProgram[] =
    {
        'C','c','n','K', 0,0,0,52, 'F','P','C','h', 0,0,0,1, 'A','b','c','d', 0,0,0,1, 0,0,0,12,
        'O','t','h','e','r', 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
        0,0,0,0
    };

    // Headers JUCE's readers mishandle (found by the AudioFileFuzzer): 65279-bit samples
    // on which its AIFF reader loops for ever, and a stereo WAV whose speaker mask names
    // one channel, from which its WAV reader makes channel types that do not exist.
    static constexpr unsigned char hugeSampleAiff[] =
    {
        'F','O','R','M', 0,0,0,54, 'A','I','F','F',
        'C','O','M','M', 0,0,0,18, 0,2, 0,0,0,4, 0xfe,0xff, 0x40,0x0e,0xac,0x44,0,0,0,0,0,0,
        'S','S','N','D', 0,0,0,16, 0,0,0,0, 0,0,0,0, 1,2,3,4,5,6,7,8
    };

    // Used by the case "mask for one channel", which expects the file to be turned down with a
    // message that gives both counts, 1 and 2.
    static constexpr unsigned char maskForOneChannelWav[] =
    {
        'R','I','F','F', 76,0,0,0, 'W','A','V','E',
        'f','m','t',' ', 40,0,0,0, 0xfe,0xff, 2,0, 0x44,0xac,0,0, 0x10,0xb1,2,0, 4,0, 16,0,
        22,0, 16,0, 4,0,0,0, 1,0,0,0, 0,0, 0x10,0, 0x80,0,0,0xaa,0,0x38,0x9b,0x71,
        'd','a','t','a', 16,0,0,0, 1,0,2,0,3,0,4,0,5,0,6,0,7,0,8,0
    };

    // Metadata chunks of a few bytes that claim about 1.4 GB, which JUCE's readers would
    // allocate before reading them (the WAV one found by the AudioFileFuzzer).
    static constexpr unsigned char hugeBextWav[] =
    {
        'R','I','F','F', 52,0,0,0, 'W','A','V','E',
        'b','e','x','t', 0x01,0x46,0x4f,0x52, 0,0,0,0,
        'f','m','t',' ', 16,0,0,0, 1,0, 1,0, 0x44,0xac,0,0, 0x88,0x58,1,0, 2,0, 16,0,
        'd','a','t','a', 4,0,0,0, 1,0,2,0
    };

    // The AIFF counterpart of hugeBextWav. Both cases expect the same message, so the length of a
    // chunk is held against the file's real size in either format.
    static constexpr unsigned char hugeApplAiff[] =
    {
        'F','O','R','M', 0,0,0,66, 'A','I','F','F',
        'A','P','P','L', 0x52,0x4f,0x46,0x01, 0,0,0,0,
        'C','O','M','M', 0,0,0,18, 0,1, 0,0,0,4, 0,16, 0x40,0x0e,0xac,0x44,0,0,0,0,0,0,
        'S','S','N','D', 0,0,0,16, 0,0,0,0, 0,0,0,0, 1,2,3,4,5,6,7,8
    };

    // A state of 100,000 nested elements, which overflows an 8 MB stack in JUCE's XML parser.
    const juce::MemoryBlock deeplyNestedState = StateBlob::frame ("<ONDRAVELL>" + juce::String::repeatedString ("<a>", 100000));

    // Belongs to the fixture, which GoogleTest makes anew for each case, so files left by one case
    // cannot affect the next.
    ScratchFolder folder;
};

TEST_P (RenderBadInput, FailsWithOneLineAndLeavesEveryFileAsItWas)
{
    const auto& testCase = GetParam();
    const auto arguments = withPaths (testCase.arguments, folder);

   #if JUCE_WINDOWS
    // Meant for the case with an exponent of 100,000 digits, which is far beyond the 32767 units
    // Windows passes on. The length is judged from the words joined with single spaces.
    if ((size_t) (renderCommand().joinIntoString (" ") + " " + arguments.joinIntoString (" ")).length() >= maxCommandLineLength)
        GTEST_SKIP() << "Windows passes a program at most " << maxCommandLineLength << " characters of command line";
   #endif

    // Each case runs twice, first without and then with a file at out.wav, because a failure must
    // neither create an output nor damage one that is there. The second round can build on the
    // first, which had to leave the folder unchanged.
    for (auto outputExists : { false, true })
    {
        if (outputExists)
            (folder / "out.wav").replaceWithText ("an earlier render");

        // Taken after the earlier render is put in place, so that its contents are part of what
        // must stay the same.
        const auto before = folder.snapshot();
        const auto run = runTool (arguments);

        EXPECT_NE (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.startsWith ("ondravell-render: ")) << run.output;
        // Only a part is looked for, so a message may also give details such as a path or the
        // allowed range.
        EXPECT_TRUE (run.output.contains (testCase.message)) << run.output;
        // The final line end is trimmed first; a line feed that remains means more than one line
        // was printed.
        EXPECT_FALSE (run.output.trimEnd().containsChar ('\n')) << run.output;
        EXPECT_TRUE (folder.snapshot() == before) << "files changed; existing output: " << (outputExists ? "yes" : "no");
    }
}

// The exponent 2147483648 is one more than a 32-bit int can hold, and must be reported as out of
// range rather than wrap round. The 100 kB exponent is only a long way to write 1e5, that is
// 100000, far above GAIN's limit of 12 dB, so its leading zeros must not change the outcome.
// "output links input" expects the same message as naming the input twice, and "{endless}" checks
// that reading a state stops even when the file has no end.
INSTANTIATE_TEST_SUITE_P (Cases, RenderBadInput, testing::Values (
    BadInputCase { "missing input",        { "{dir}/missing.wav", "{dir}/out.wav" },                       "input file does not exist" },
    BadInputCase { "input is a folder",    { "{dir}", "{dir}/out.wav" },                                   "input is a folder" },
    BadInputCase { "not audio",            { "{dir}/text.wav", "{dir}/out.wav" },                          "unsupported audio format" },
    BadInputCase { "three channels",       { "{dir}/three.wav", "{dir}/out.wav" },                         "input has 3 channels" },
    BadInputCase { "huge samples",         { "{dir}/huge-samples.aiff", "{dir}/out.wav" },                 "bits are not supported (8, 16, 24, 32 or 64 bits)" },
    BadInputCase { "mask for one channel", { "{dir}/mask-for-one.wav", "{dir}/out.wav" },                  "speaker mask names 1 channels for its 2" },
    BadInputCase { "WAV chunk too long",   { "{dir}/huge-bext.wav", "{dir}/out.wav" },                     "more than the file holds" },
    BadInputCase { "AIFF chunk too long",  { "{dir}/huge-appl.aiff", "{dir}/out.wav" },                    "more than the file holds" },
    BadInputCase { "unknown id",           { "--set", "SNARES=2", "{dir}/in.wav", "{dir}/out.wav" },       "unknown parameter id 'SNARES'" },
    BadInputCase { "value not a number",   { "--set", "RELEASE=long", "{dir}/in.wav", "{dir}/out.wav" },   "value for RELEASE is not a number" },
    BadInputCase { "value out of range",   { "--set", "WET=1.5", "{dir}/in.wav", "{dir}/out.wav" },        "outside its range" },
    BadInputCase { "exponent overflows",   { "--set", "GAIN=1e2147483648", "{dir}/in.wav", "{dir}/out.wav" }, "outside its range" },
    BadInputCase { "exponent 100 kB long", { "--set", "GAIN=1e" + juce::String::repeatedString ("0", 100000) + "5", "{dir}/in.wav", "{dir}/out.wav" }, "outside its range" },
    BadInputCase { "sign alone",           { "--set", "GAIN=-", "{dir}/in.wav", "{dir}/out.wav" },         "not a number" },
    BadInputCase { "output is input",      { "{dir}/in.wav", "{dir}/in.wav" },                             "same file as INPUT" },
    BadInputCase { "output links input",   { "{dir}/in.wav", "{dir}/link.wav" },                           "same file as INPUT" },
    BadInputCase { "no output folder",     { "{dir}/in.wav", "{dir}/nowhere/out.wav" },                    "folder does not exist" },
    BadInputCase { "no plot folder",       { "--plot", "{dir}/nowhere/p.png", "{dir}/in.wav", "{dir}/out.wav" }, "folder does not exist" },
    BadInputCase { "state not ours",       { "--state", "{dir}/garbage.state", "{dir}/in.wav", "{dir}/out.wav" }, "not an Ondravell saved state" },
    BadInputCase { "state nested deeply",  { "--state", "{dir}/nested.state", "{dir}/in.wav", "{dir}/out.wav" }, "not an Ondravell saved state" },
    BadInputCase { "state endless",        { "--state", "{endless}", "{dir}/in.wav", "{dir}/out.wav" },    "not an Ondravell saved state" },
    BadInputCase { "state foreign fxp",    { "--state", "{dir}/foreign.fxp", "{dir}/in.wav", "{dir}/out.wav" }, "state file is a VST 2.4 program for another plug-in (id 'Abcd')" },
    BadInputCase { "output not WAV",       { "{dir}/in.wav", "{dir}/out.mp3" },                            "OUTPUT's name must end in .wav or .flac" },
    BadInputCase { "output no extension",  { "{dir}/in.wav", "{dir}/out" },                                "OUTPUT's name must end in .wav or .flac" },
    BadInputCase { "bits",                 { "--bits", "8", "{dir}/in.wav", "{dir}/out.wav" },             "invalid --bits '8'" },
    BadInputCase { "block size",           { "--block-size", "0", "{dir}/in.wav", "{dir}/out.wav" },       "invalid --block-size '0'" },
    BadInputCase { "unknown option",       { "--wires", "{dir}/in.wav", "{dir}/out.wav" },                 "unknown option --wires" },
    BadInputCase { "no output named",      { "{dir}/in.wav" },                                             "expected INPUT and OUTPUT" },
    BadInputCase { "unknown preset",       { "--preset", "Snare Storm", "{dir}/in.wav", "{dir}/out.wav" }, "unknown preset 'Snare Storm'; the presets are 'Drum Bus Glue', " },
    BadInputCase { "preset without name",  { "--preset" },                                                 "--preset needs a value" }),
    [] (const testing::TestParamInfo<BadInputCase>& testCase)
    {
        // "exponent 100 kB long" becomes "exponent_100_kB_long", as GoogleTest accepts only
        // letters, digits and underscores here.
        return juce::String (testCase.param.what).replaceCharacter (' ', '_').toStdString();
    });
