/*
 * Runs the renderer in its --out-dir form and judges it from outside, by exit code, printed text
 * and the files it leaves. Every test works in a ScratchFolder: it writes small WAV inputs there,
 * puts that folder's path into the arguments, calls runTool and then looks at the folder again. A
 * good batch is compared byte for byte with single renders of the same files, a mixed one must
 * still deliver its good files, and a table of refused command lines must change nothing. The
 * comparisons rest on one shared set of settings with a fixed seed.
 */
#include "RenderTestHelpers.h"

namespace
{
    // The array comes in by value, so the test case's own arguments keep their placeholders. Only
    // "{dir}" is replaced: "{dir}/out" becomes the folder's native path followed by "/out".
    juce::StringArray withPaths (juce::StringArray arguments, const ScratchFolder& folder)
    {
        for (auto& argument : arguments)
            argument = argument.replace ("{dir}", folder.get().getFullPathName());

        return arguments;
    }

    // A file that cannot be read gives an empty block, so a caller must know from the exit code or
    // from namesIn that the file is there before it compares contents.
    juce::MemoryBlock contentsOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }

    /** The names of the files in a folder, hidden ones included. */
    juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;

        // The false keeps the search to this one folder; a subfolder appears as a name, without
        // what it holds.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());

        // The order of a directory listing depends on the file system; sorted with regard to case,
        // it can be compared with a literal list.
        names.sort (false);
        return names;
    }

    /** The text with each "{dir}/name" as the renderer writes that path on this system
        (on Windows with backslashes). */
    juce::String nativePaths (juce::String text, const ScratchFolder& folder)
    {
        // Each pass replaces the first placeholder left and searches again from the start, so the
        // loop ends once no "{dir}" remains.
        for (auto at = text.indexOf ("{dir}"); at >= 0; at = text.indexOf ("{dir}"))
        {
            // The path ends at the next space, colon or quote after the five characters of
            // "{dir}". Without one it runs to the end of the text, as in "same file
            // {dir}/out/a.wav".
            auto end = text.indexOfAnyOf (" :'", at + 5);
            end = end < 0 ? text.length() : end;
            // The leading slash must go: getChildFile takes "/out/a.wav" as an absolute path on
            // POSIX and would ignore the folder, while "out/a.wav" is resolved inside it.
            const auto path = folder.get().getChildFile (text.substring (at + 5, end).trimCharactersAtStart ("/")).getFullPathName();
            text = text.replaceSection (at, end - at, path);
        }

        return text;
    }

    // The seed is fixed so that separate runs can be compared byte for byte. The tail of 0.5 s is
    // counted on below as 22050 samples at 44.1 kHz.
    const juce::StringArray settings { "--seed", "5", "--set", "RELEASE=150", "--set", "MIX=0.3", "--tail", "0.5", "--quiet" };
}

//==============================================================================
TEST (RenderBatch, GivesEachFileWhatASingleRenderGivesAndTheSettingsOnce)
{
    ScratchFolder folder;
    (folder / "out").createDirectory();
    // The four inputs differ in length and between them in channels, sample rate and bit depth, so
    // that anything carried over from one file to the next would show. The shortest has only 700
    // samples.
    writeWav (folder / "kick.wav", makeHits (1, 30000, 44100.0, 1), 44100.0, 16);
    writeWav (folder / "snare.wav", makeHits (2, 50000, 48000.0, 2), 48000.0, 24);
    writeWav (folder / "toms.wav", makeHits (2, 20000, 96000.0, 3), 96000.0, 32);
    writeWav (folder / "hats.wav", makeHits (2, 700, 44100.0, 4), 44100.0, 24);

    const juce::StringArray names { "hats", "kick", "snare", "toms" };

    // Three jobs are fewer than the four files, and one job is the plain sequence; both must give
    // the same bytes. The out folder is made anew after each round, so the second cannot pass on
    // files of the first.
    for (auto jobs : { "1", "3" })
    {
        auto arguments = settings;
        arguments.addArray (withPaths ({ "--jobs", jobs, "--out-dir", "{dir}/out", "--save-state", "{dir}/out/batch.state" }, folder));

        for (const auto& name : names)
            arguments.add ((folder / (name + ".wav")).getFullPathName());

        const auto run = runTool (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // The exact list also shows that no temporary file stays behind in the output folder.
        EXPECT_EQ (namesIn (folder / "out"), juce::StringArray ({ "batch.state", "hats.wav", "kick.wav", "snare.wav", "toms.wav" }));

        for (const auto& name : names)
        {
            // The same settings with INPUT and OUTPUT in place of --out-dir. single.wav is
            // overwritten for each name and lies outside the out folder.
            auto single = settings;
            single.addArray ({ (folder / (name + ".wav")).getFullPathName(), (folder / "single.wav").getFullPathName() });
            const auto singleRun = runTool (single);
            ASSERT_EQ (singleRun.exitCode, 0) << singleRun.output;

            // Whole files are compared, so headers and sample format must agree as well as the
            // samples.
            EXPECT_TRUE (contentsOf (folder / ("out/" + name + ".wav")) == contentsOf (folder / "single.wav"))
                << name << " with " << jobs << " jobs";
        }

        // With no INPUT at all, this run only saves the settings. The batch's state must equal it,
        // however many files were rendered beside it.
        auto saveState = settings;
        saveState.addArray ({ "--save-state", (folder / "single.state").getFullPathName() });
        ASSERT_EQ (runTool (saveState).exitCode, 0);
        EXPECT_TRUE (contentsOf (folder / "out/batch.state") == contentsOf (folder / "single.state"));

        (folder / "out").deleteRecursively();
        (folder / "out").createDirectory();
    }
}

//==============================================================================
TEST (RenderBatch, ABadInputFailsWithItsNameWhileTheOthersAreWritten)
{
    ScratchFolder folder;
    (folder / "out").createDirectory();
    writeWav (folder / "good1.wav", makeHits (2, 20000, 44100.0, 1), 44100.0);
    writeWav (folder / "good2.wav", makeHits (1, 20000, 44100.0, 2), 44100.0);
    writeWav (folder / "surround.wav", makeHits (3, 4000, 44100.0, 3), 44100.0);
    (folder / "notes.wav").replaceWithText ("not audio\n");
    (folder / "out/good2.wav").replaceWithText ("an earlier render");

    auto arguments = settings;
    // The bad inputs stand before and between the good ones, so good2.wav is reached only after
    // three failures in the order given.
    arguments.addArray (withPaths ({ "--jobs", "2", "--out-dir", "{dir}/out", "--save-state", "{dir}/out/batch.state",
                                     "{dir}/surround.wav", "{dir}/good1.wav", "{dir}/missing.wav", "{dir}/notes.wav", "{dir}/good2.wav" },
                                   folder));
    const auto run = runTool (arguments);

    // One failed file is enough for exit code 1, even though two others were written.
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("ondravell-render: surround.wav: input has 3 channels")) << run.output;
    EXPECT_TRUE (run.output.contains ("ondravell-render: missing.wav: input file does not exist")) << run.output;
    EXPECT_TRUE (run.output.contains ("ondravell-render: notes.wav: unsupported audio format")) << run.output;
    EXPECT_TRUE (run.output.contains ("3 of 5 files failed")) << run.output;

    // The good files are complete renders; the failed ones left nothing, not even the
    // state, which is written only when every file was.
    EXPECT_EQ (namesIn (folder / "out"), juce::StringArray ({ "good1.wav", "good2.wav" }));
    // The input's 20000 samples plus the 0.5 s tail: 0.5 * 44100 = 22050.
    EXPECT_EQ (readWav (folder / "out/good1.wav").getNumSamples(), 20000 + 22050);
    // Reading one channel back shows that the text placed there as "an earlier render" was
    // replaced by a real WAV.
    EXPECT_EQ (readWav (folder / "out/good2.wav").getNumChannels(), 1);
}

//==============================================================================
struct BatchRefusalCase
{
    // Also becomes the test's name, so it must be unique in the table and hold only letters,
    // digits and spaces.
    const char* what;
    juce::StringArray arguments;
    // A part of the expected message; "{dir}" paths in it are expanded by nativePaths, those in
    // arguments by withPaths.
    const char* message;

    // GoogleTest finds this by argument lookup and prints the case's name instead of its raw
    // bytes.
    friend void PrintTo (const BatchRefusalCase& c, std::ostream* os)    { *os << c.what; }
};

class RenderBatchRefusal  : public testing::TestWithParam<BatchRefusalCase>
{
protected:
    // Runs before every case in a fresh folder. The two files named a.wav differ only by folder,
    // and sub/a.aiff is a copy of WAV bytes, there for its name.
    void SetUp() override
    {
        (folder / "out").createDirectory();
        (folder / "sub").createDirectory();
        writeWav (folder / "a.wav", makeHits (1, 4000, 44100.0, 1), 44100.0, 16);
        writeWav (folder / "b.wav", makeHits (1, 4000, 44100.0, 2), 44100.0, 16);
        writeWav (folder / "sub/a.wav", makeHits (1, 4000, 44100.0, 3), 44100.0, 16);
        (folder / "a.wav").copyFileTo (folder / "sub/a.aiff");
    }

    ScratchFolder folder;
};

TEST_P (RenderBatchRefusal, RefusesBeforeRenderingAnything)
{
    const auto& testCase = GetParam();
    // Taken after SetUp has written the inputs, so the comparison at the end covers them as well
    // as anything new in the out folder.
    const auto before = folder.snapshot();
    const auto run = runTool (withPaths (testCase.arguments, folder));

    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.startsWith ("ondravell-render: ")) << run.output;
    EXPECT_TRUE (run.output.contains (nativePaths (testCase.message, folder))) << run.output;
    // trimEnd drops the final line end, so a line feed still found means that a second line was
    // printed.
    EXPECT_FALSE (run.output.trimEnd().containsChar ('\n')) << run.output;
    EXPECT_TRUE (folder.snapshot() == before);
}

// The first three cases collide in the output folder: sub/a.aiff clashes with a.wav although the
// extensions differ, because only the name without it counts. With --out-dir "{dir}" the output
// for b.wav would be b.wav itself. The last case spells the extension .FLAC, so the format must be
// recognised in capitals too.
INSTANTIATE_TEST_SUITE_P (Cases, RenderBatchRefusal, testing::Values (
    BatchRefusalCase { "same name in two folders", { "--out-dir", "{dir}/out", "{dir}/b.wav", "{dir}/a.wav", "{dir}/sub/a.wav" }, "two inputs would be written to the same file {dir}/out/a.wav" },
    BatchRefusalCase { "same name other type",     { "--out-dir", "{dir}/out", "{dir}/a.wav", "{dir}/sub/a.aiff" },            "two inputs would be written to the same file" },
    BatchRefusalCase { "same input twice",         { "--out-dir", "{dir}/out", "{dir}/a.wav", "{dir}/a.wav" },                 "two inputs would be written to the same file" },
    BatchRefusalCase { "output is an input",       { "--out-dir", "{dir}", "{dir}/b.wav", "{dir}/a.wav" },                     "is the same file as an INPUT" },
    BatchRefusalCase { "state among outputs",      { "--out-dir", "{dir}/out", "--save-state", "{dir}/out/a.wav", "{dir}/a.wav" }, "are the same file" },
    BatchRefusalCase { "no such folder",           { "--out-dir", "{dir}/nowhere", "{dir}/a.wav" },                            "--out-dir is not an existing folder" },
    BatchRefusalCase { "no inputs",                { "--out-dir", "{dir}/out" },                                               "--out-dir needs at least one INPUT" },
    BatchRefusalCase { "plot",                     { "--out-dir", "{dir}/out", "--plot", "{dir}/out/p.png", "{dir}/a.wav" },   "--plot draws one file" },
    BatchRefusalCase { "jobs 0",                   { "--jobs", "0", "--out-dir", "{dir}/out", "{dir}/a.wav" },                 "invalid --jobs '0'" },
    BatchRefusalCase { "jobs alone",               { "--jobs", "2", "{dir}/a.wav", "{dir}/out/a.wav" },                        "--jobs is for --out-dir" },
    BatchRefusalCase { "format alone",             { "--format", "flac", "{dir}/a.wav", "{dir}/out/a.flac" },                  "--format is for --out-dir" },
    BatchRefusalCase { "format unknown",           { "--format", "mp3", "--out-dir", "{dir}/out", "{dir}/a.wav" },             "invalid --format 'mp3'" },
    BatchRefusalCase { "float into FLAC batch",    { "--format", "flac", "--bits", "32f", "--out-dir", "{dir}/out", "{dir}/a.wav" }, "FLAC holds 16- or 24-bit samples" },
    BatchRefusalCase { "float into FLAC file",     { "--bits", "32f", "{dir}/a.wav", "{dir}/out/a.FLAC" },                     "FLAC holds 16- or 24-bit samples" }),
    [] (const testing::TestParamInfo<BatchRefusalCase>& testCase)
    {
        // GoogleTest allows no spaces in these names: "jobs 0" becomes "jobs_0".
        return juce::String (testCase.param.what).replaceCharacter (' ', '_').toStdString();
    });
