/*
 * Builds audio files byte by byte from chunks whose sizes, nesting or text are false, then runs
 * the renderer on them as a separate process. The helpers stack up: integers become bytes, bytes
 * become chunks, and chunks become a WAV, AIFF or RF64 file. The fixture writes the whole set into
 * a scratch folder, and a table of cases pairs a command line with part of the message expected.
 * The parameterised test compares the folder before and after each run. Two plain tests cover the
 * other side of the limits: unusual but valid metadata, and the longest file name that still fits.
 */
#include "RenderTestHelpers.h"

#include "plugin/state/StrictUtf8.h"
#include "plugin/state/XmlTextCheck.h"

/* Input files and arguments crafted against the readers underneath the renderer: JUCE's
   XML parser inside its WAV reader, its chunk walks, its strings. Each is refused with
   one line and exit code 1 before anything is written; none crashes, hangs or allocates
   what a header claims. The files are made here, a few hundred bytes each, apart from
   the nested ones, whose depth is the point. */

namespace
{
    constexpr double rate = 44100.0;

    // How the system counts the length of a file name.
   #if JUCE_WINDOWS
    constexpr const char* nameLengthUnit = "UTF-16 units";
   #else
    constexpr const char* nameLengthUnit = "bytes";
   #endif

    // Takes the lowest numBytes bytes, least significant first, and drops the rest: 44100 is
    // 0xAC44, so two bytes of it come out as 44 AC. numBytes may be at most 4, since a shift by 32
    // or more is undefined for this type.
    std::string littleEndian (juce::uint32 value, int numBytes = 4)
    {
        std::string bytes;

        for (int i = 0; i < numBytes; ++i)
            bytes += (char) ((value >> (8 * i)) & 0xff);

        return bytes;
    }

    // Cuts the value to size before reversing, so it is still the low bytes that are kept: 200 in
    // four bytes comes out as 00 00 00 C8.
    std::string bigEndian (juce::uint32 value, int numBytes = 4)
    {
        auto bytes = littleEndian (value, numBytes);
        std::reverse (bytes.begin(), bytes.end());
        return bytes;
    }

    /** A chunk of a WAV or AIFF file; it claims its own size unless told otherwise. */
    struct Chunk
    {
        // The id is written as it stands, without padding, so it must have exactly four characters
        // or the size after it is read from the wrong place.
        std::string id, contents;
        // Set only for a false claim. It then goes into the header in place of the real length,
        // however few bytes follow.
        std::optional<juce::uint32> claimedSize = {};
    };

    // Lays the chunks end to end as id, size and contents. A "junk" chunk holding "ab" takes 4 + 4
    // + 2 = 10 bytes.
    std::string chunksOf (const std::vector<Chunk>& chunks, bool isBigEndian)
    {
        std::string bytes;

        for (const auto& chunk : chunks)
        {
            const auto size = chunk.claimedSize.value_or ((juce::uint32) chunk.contents.size());
            bytes += chunk.id + (isBigEndian ? bigEndian (size) : littleEndian (size)) + chunk.contents;

            // Chunks begin at even offsets, so odd contents are followed by a zero byte that their
            // size does not count. A chunk with a claim of its own gets no such byte: what follows
            // it is just what the case put there.
            if (! chunk.claimedSize.has_value() && (chunk.contents.size() & 1) != 0)
                bytes += '\0';
        }

        return bytes;
    }

    std::string wavFile (const std::vector<Chunk>& chunks)
    {
        // The outer size counts the form type and the chunks with their padding, but not "RIFF" or
        // the size field itself. It is true even when a chunk inside lies, so a refusal is down to
        // that chunk.
        const auto body = "WAVE" + chunksOf (chunks, false);
        return "RIFF" + littleEndian ((juce::uint32) body.size()) + body;
    }

    std::string aiffFile (const std::vector<Chunk>& chunks)
    {
        const auto body = "AIFF" + chunksOf (chunks, true);
        return "FORM" + bigEndian ((juce::uint32) body.size()) + body;
    }

    /** An RF64 file: its sizes in the "ds64" chunk, the data chunk's claim 0xFFFFFFFF. */
    std::string rf64File (const std::string& format, const std::string& samples, const std::vector<Chunk>& after,
                          std::optional<juce::uint64> claimedDataLength = {})
    {
        // Without a claim the real length is used, so one helper makes both the sound RF64 file
        // and the one with an impossible length.
        const auto dataLength = claimedDataLength.value_or (samples.size());
        const auto tail = chunksOf (after, false);
        // The data chunk carries a claim and so is not padded: samples must have an even length,
        // or the chunks after it would begin at an odd offset.
        const auto dataAndAfter = chunksOf ({ { "fmt ", format }, { "data", samples, 0xffffffffu } }, false) + tail;
        // Adds up "WAVE" (4), the header of ds64 (8) and its contents (28). With 400 bytes of
        // samples and nothing after them, fmt takes 24 and data 408, which makes 40 + 432 = 472.
        const auto riffSize = (juce::uint32) (4 + 8 + 28 + dataAndAfter.size());
        // The 64-bit lengths are written as two 32-bit halves, low half first: 0x7fffffffffffffff
        // becomes 0xffffffff and then 0x7fffffff. The sample count after them is the byte count
        // halved, which is right only for 16-bit mono.
        const auto ds64 = littleEndian (riffSize) + littleEndian (0) + littleEndian ((juce::uint32) dataLength) + littleEndian ((juce::uint32) (dataLength >> 32))
                        + littleEndian ((juce::uint32) samples.size() / 2) + littleEndian (0) + littleEndian (0);
        return "RF64" + littleEndian (0xffffffffu) + "WAVE" + chunksOf ({ { "ds64", ds64 } }, false) + dataAndAfter;
    }

    // The 16 bytes of a PCM "fmt " chunk at 44100 Hz and 16 bits. Byte rate and frame size follow
    // from the channels, so the header agrees with itself: 3 channels give 264600 bytes a second
    // and 6 bytes a frame.
    std::string pcmFormat (int channels)
    {
        return littleEndian (1, 2) + littleEndian ((juce::uint32) channels, 2) + littleEndian (44100)
             + littleEndian (44100u * 2u * (juce::uint32) channels) + littleEndian (2u * (juce::uint32) channels, 2) + littleEndian (16, 2);
    }

    // As both bytes of a sample are the same, it reads as 257 in either byte order, so one string
    // serves WAV, RF64 and AIFF alike. 400 bytes are 200 mono samples, quiet but not silent.
    const std::string samples (400, '\x01');

    // Puts 700 bytes of harmless chunks ahead of the one that matters, so that a check which
    // looked only at the first few chunks would miss it.
    std::vector<Chunk> seventySmallChunks()
    {
        return std::vector<Chunk> (70, Chunk { "junk", "ab" });
    }

    std::string repeated (const std::string& text, int times)
    {
        std::string all;

        for (int i = 0; i < times; ++i)
            all += text;

        return all;
    }

    // 100,000 levels overflow an 8 MB stack in JUCE's parser; a stray quote, after which
    // it ends the element and reads on, hides no levels from the count.
    const auto deeplyNested = repeated ("<a>", 100000);
    // A reader that takes the stray quote as the start of an attribute value would run on to the
    // quote before "/>" and count two levels instead of 100,000.
    const auto nestedBehindAStrayQuote = "<BWFXML><b \">" + repeated ("<a>", 100000) + "\"/></BWFXML>";

    // Places the metadata between the format and the samples, so a reader that walks the chunks in
    // order meets it before any audio.
    std::string withMetadata (const Chunk& metadata)
    {
        return wavFile ({ { "fmt ", pcmFormat (1) }, metadata, { "data", samples } });
    }

    struct HostileCase
    {
        // Also becomes the test's name once punctuation is stripped, so it must stay distinct from
        // the others after that.
        const char* what;
        std::vector<std::string> arguments;     // "{dir}" stands for the scratch folder
        // Looked for anywhere in the error text. "{units}" in it is replaced by the system's unit
        // for name lengths.
        const char* message;

        // GoogleTest finds this by argument type and prints the title instead of the raw bytes of
        // the struct.
        friend void PrintTo (const HostileCase& c, std::ostream* os)    { *os << c.what; }
    };
}

// Gives each case a scratch folder of its own holding the full set of files, so no case can see
// what another left behind.
class RenderHostileInput  : public testing::TestWithParam<HostileCase>
{
protected:
    void SetUp() override
    {
        writeWav (folder / "in.wav", makeHits (1, 4000, rate, 1), rate, 16);

        auto late = seventySmallChunks();
        late.insert (late.begin(), { "fmt ", pcmFormat (1) });
        late.push_back ({ "data", samples });
        late.push_back ({ "bext", "", 0xfffffff0u });
        write ("late-bext.wav", wavFile (late));

        // Here the format chunk itself comes last but one, so the three channels are known only
        // after all seventy chunks have been walked.
        auto lateFormat = seventySmallChunks();
        lateFormat.push_back ({ "fmt ", pcmFormat (3) });
        lateFormat.push_back ({ "data", samples });
        write ("late-three-channels.wav", wavFile (lateFormat));

        // One channel, 200 frames and 16 bits, then ten bytes for the rate: 18 in all. The length
        // 10 has to be given, because a string built from the literal alone would end at its first
        // zero byte.
        const auto comm = bigEndian (1, 2) + bigEndian (200) + bigEndian (16, 2) + std::string ("\x40\x0e\xac\x44\0\0\0\0\0\0", 10);
        auto lateAiff = seventySmallChunks();
        lateAiff.insert (lateAiff.begin(), { "COMM", comm });
        lateAiff.push_back ({ "SSND", bigEndian (0) + bigEndian (0) + samples });
        lateAiff.push_back ({ "APPL", "", 0xfffffff0u });
        write ("late-appl.aiff", aiffFile (lateAiff));

        // Only the inner size is false. The LIST chunk around it states its true 19 bytes, so
        // checking the outer chunks alone would find nothing wrong.
        const auto label = std::string ("labl") + littleEndian (0x80000000u) + littleEndian (1) + "hit";
        write ("huge-label.wav", withMetadata ({ "LIST", "adtl" + label }));

        // The two-byte count says 65535 while six bytes follow it, which makes the 8 bytes that
        // the message names.
        write ("many-markers.aiff", aiffFile ({ { "COMM", comm }, { "MARK", bigEndian (65535, 2) + std::string (6, '\0') },
                                                { "SSND", bigEndian (0) + bigEndian (0) + samples } }));

        write ("nested-axml.wav", withMetadata ({ "axml", deeplyNested }));
        write ("nested-ixml.wav", withMetadata ({ "iXML", deeplyNested }));
        write ("quote-ixml.wav", withMetadata ({ "iXML", nestedBehindAStrayQuote }));
        write ("instruction-ixml.wav", withMetadata ({ "iXML", "<a>t<?x ?>t</a>" }));
        // The byte 0xC0 does not occur in valid UTF-8, so the text has to be refused as bytes,
        // before any parser turns it into characters.
        write ("overlong-ixml.wav", withMetadata ({ "iXML", "<BWFXML>\xc0\xbc</BWFXML>" }));
        write ("nested-after-data.rf64", rf64File (pcmFormat (1), samples, { { "axml", deeplyNested } }));
        write ("huge-data-length.rf64", rf64File (pcmFormat (1), samples, {}, 0x7fffffffffffffffu));
    }

    void write (const char* name, const std::string& bytes)
    {
        (folder / name).replaceWithData (bytes.data(), bytes.size());
    }

    // Works on byte strings, as some arguments are deliberately not valid UTF-8 and must reach the
    // program unchanged.
    std::vector<std::string> withPaths (const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> result;

        for (auto argument : arguments)
        {
            // The search runs again after each replacement, so an argument may hold the
            // placeholder more than once. 5 is the length of "{dir}".
            for (auto at = argument.find ("{dir}"); at != std::string::npos; at = argument.find ("{dir}"))
                argument.replace (at, 5, folder.get().getFullPathName().toStdString());

            result.push_back (argument);
        }

        return result;
    }

    ScratchFolder folder;
};

// Runs the same command line twice, first with no output present and then with one. A refusal must
// neither create the output nor touch the earlier one.
TEST_P (RenderHostileInput, IsRefusedWithOneLineAndLeavesEveryFileAsItWas)
{
    const auto& testCase = GetParam();

   #if JUCE_WINDOWS
    for (const auto& argument : testCase.arguments)
        if (! StrictUtf8::isValid (argument.data(), argument.size()))
            GTEST_SKIP() << "Windows hands a program its arguments as UTF-16 text: none can be bytes that are not UTF-8";
   #endif

    for (auto outputExists : { false, true })
    {
        if (outputExists)
            (folder / "out.wav").replaceWithText ("an earlier render");

        // Taken after the earlier render is put in place, so that file is part of what must stay
        // the same.
        const auto before = folder.snapshot();
        const auto run = runToolWithBytes (withPaths (testCase.arguments));

        // Tells a crash from a refusal: a process ended by a signal has no exit code of its own to
        // judge.
        EXPECT_TRUE (run.exited) << "ended by signal " << run.signal << ": " << run.errors;
        EXPECT_EQ (run.exitCode, 1) << run.errors;
        EXPECT_TRUE (run.errors.startsWith ("ondravell-render: ")) << run.errors;
        EXPECT_TRUE (run.errors.contains (juce::String (testCase.message).replace ("{units}", nameLengthUnit))) << run.errors;
        // The final line break is trimmed first. Any other one fails, which is why a case has a
        // line break in its input's name: the message must not repeat it raw.
        EXPECT_FALSE (run.errors.trimEnd().containsChar ('\n')) << run.errors;
        EXPECT_TRUE (folder.snapshot() == before) << "files changed; existing output: " << (outputExists ? "yes" : "no");
    }
}

// Argument numbers in the messages count from 1, options included, so OUTPUT after INPUT is
// argument 2. The long name has 296 + 4 = 300 characters, all ASCII, so it is 300 in either unit.
// "Tight\xa0" is split from "Funk" because F is a hex digit and would be read as part of the
// escape.
INSTANTIATE_TEST_SUITE_P (Cases, RenderHostileInput, testing::Values (
    HostileCase { "axml nested deeply",            { "{dir}/nested-axml.wav", "{dir}/out.wav" },         "input's axml chunk is nested deeper than 32 elements: " },
    HostileCase { "iXML nested deeply",            { "{dir}/nested-ixml.wav", "{dir}/out.wav" },         "input's iXML chunk is nested deeper than 32 elements: " },
    HostileCase { "iXML behind a stray quote",     { "{dir}/quote-ixml.wav", "{dir}/out.wav" },          "input's iXML chunk holds a tag that cannot be read safely: " },
    HostileCase { "iXML instruction in element",   { "{dir}/instruction-ixml.wav", "{dir}/out.wav" },    "input's iXML chunk holds a processing instruction inside an element: " },
    HostileCase { "iXML overlong UTF-8",           { "{dir}/overlong-ixml.wav", "{dir}/out.wav" },       "input's iXML chunk is not valid UTF-8: " },
    HostileCase { "RF64 axml after its data",      { "{dir}/nested-after-data.rf64", "{dir}/out.wav" },  "input's axml chunk is nested deeper than 32 elements: " },
    HostileCase { "RF64 data of 2^63 bytes",       { "{dir}/huge-data-length.rf64", "{dir}/out.wav" },   "input's ds64 chunk claims 9223372036854775807 bytes of samples, more than any file holds: " },
    HostileCase { "bext of 4 GB after 70 chunks",  { "{dir}/late-bext.wav", "{dir}/out.wav" },           "input has a chunk that claims 4294967280 bytes, more than the file holds: " },
    HostileCase { "APPL of 4 GB after 70 chunks",  { "{dir}/late-appl.aiff", "{dir}/out.wav" },          "input has a chunk that claims 4294967280 bytes, more than the file holds: " },
    HostileCase { "label of 2 GB in a LIST chunk", { "{dir}/huge-label.wav", "{dir}/out.wav" },         "input's LIST chunk holds a chunk that claims 2147483648 bytes, more than the LIST chunk holds: " },
    HostileCase { "AIFF of 65535 markers in 8 bytes", { "{dir}/many-markers.aiff", "{dir}/out.wav" },     "input's MARK chunk claims 65535 entries, more than its 8 bytes hold: " },
    HostileCase { "3 channels after 70 chunks",    { "{dir}/late-three-channels.wav", "{dir}/out.wav" }, "input has 3 channels" },
    HostileCase { "OUTPUT not UTF-8",              { "{dir}/in.wav", "{dir}/out\xff.wav" },              "argument 2 is not valid UTF-8 (names and values must be UTF-8 text): '" },
    HostileCase { "INPUT overlong UTF-8",          { "{dir}/in\xc0\xae" "wav", "{dir}/out.wav" },        "argument 1 is not valid UTF-8" },
    HostileCase { "--set value cut off",           { "--set", "WET=0.\xc3", "{dir}/in.wav", "{dir}/out.wav" }, "argument 2 is not valid UTF-8" },
    HostileCase { "--set id a surrogate",          { "--set=W\xed\xa0\x80T=0.1", "{dir}/in.wav", "{dir}/out.wav" }, "argument 1 is not valid UTF-8" },
    HostileCase { "--state not UTF-8",             { "--state", "{dir}/s\xf8.state", "{dir}/in.wav", "{dir}/out.wav" }, "argument 2 is not valid UTF-8" },
    HostileCase { "--preset not UTF-8",            { "--preset", "Tight\xa0" "Funk", "{dir}/in.wav", "{dir}/out.wav" }, "argument 2 is not valid UTF-8" },
    HostileCase { "--plot not UTF-8",              { "--plot", "{dir}/p\xfe.png", "{dir}/in.wav", "{dir}/out.wav" }, "argument 2 is not valid UTF-8" },
    HostileCase { "--out-dir not UTF-8",           { "--out-dir", "{dir}/\xf4\x90\x80\x80", "{dir}/in.wav" }, "argument 2 is not valid UTF-8" },
    HostileCase { "--block-size not UTF-8",        { "--block-size", "5\xff", "{dir}/in.wav", "{dir}/out.wav" }, "argument 2 is not valid UTF-8" },
    HostileCase { "OUTPUT name of 300 bytes",      { "{dir}/in.wav", "{dir}/" + std::string (296, 'n') + ".wav" }, "OUTPUT name is longer than its folder takes (255 {units}): " },
    HostileCase { "line break in a name",          { "{dir}/in\nput.wav", "{dir}/out.wav" },             "input file does not exist: " }),
    [] (const testing::TestParamInfo<HostileCase>& testCase)
    {
        // GoogleTest takes only letters, digits and underscores in these names, so the rest is
        // dropped before spaces are replaced: "iXML overlong UTF-8" becomes "iXML_overlong_UTF8".
        return juce::String (testCase.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ")
                                                 .replaceCharacter (' ', '_').toStdString();
    });

//==============================================================================
TEST (RenderHostileInput, MetadataOfOrdinaryFilesIsStillReadAndRendered)
{
    // XML as metadata writers make it, nested as deep as is let through, behind many
    // chunks, an RF64 file whose chunks follow its data and an AIFF file with a marker:
    // all rendered as before.
    const std::string ixml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- take 3 -->"
                             "<BWFXML><IXML_VERSION>2.0</IXML_VERSION><NOTE kind='take'>caf\xc3\xa9 &amp; <![CDATA[<b>]]></NOTE>"
                             "<TRACK_LIST><TRACK><NAME a=\"<c>\">Snare</NAME></TRACK></TRACK_LIST></BWFXML>";
    // Exactly the permitted depth, taken from the checker's own constant, so an off-by-one there
    // that refused the limit itself would show here.
    const auto axml = repeated ("<a>", XmlTextCheck::maxNestingDepth) + repeated ("</a>", XmlTextCheck::maxNestingDepth);

    auto chunks = seventySmallChunks();
    chunks.insert (chunks.begin(), { "fmt ", pcmFormat (1) });
    chunks.push_back ({ "iXML", ixml });
    chunks.push_back ({ "axml", axml });
    chunks.push_back ({ "bext", std::string (602, '\0') });
    chunks.push_back ({ "data", samples });

    // One marker: its id, its position and the Pascal string "hit".
    const auto comm = bigEndian (1, 2) + bigEndian (200) + bigEndian (16, 2) + std::string ("\x40\x0e\xac\x44\0\0\0\0\0\0", 10);
    // The first two bytes are the number of markers, and the string begins with its length, 3. The
    // 12 bytes are what a count of 1 calls for, unlike the count in many-markers.aiff.
    const auto marker = bigEndian (1, 2) + bigEndian (1, 2) + bigEndian (0) + "\x03hit";

    ScratchFolder folder;
    const auto wav = wavFile (chunks);
    const auto rf64 = rf64File (pcmFormat (1), samples, { { "iXML", ixml }, { "axml", axml } });
    const auto aiff = aiffFile ({ { "COMM", comm }, { "MARK", marker }, { "SSND", bigEndian (0) + bigEndian (0) + samples } });
    (folder / "in.wav").replaceWithData (wav.data(), wav.size());
    (folder / "in.rf64").replaceWithData (rf64.data(), rf64.size());
    (folder / "in.aiff").replaceWithData (aiff.data(), aiff.size());

    for (const auto* name : { "in.wav", "in.rf64", "in.aiff" })
    {
        SCOPED_TRACE (name);
        const auto output = folder / "out.wav";
        // With no tail the output is as long as the input, which lets the length be checked
        // exactly below: 400 bytes are 200 samples.
        const auto run = runTool ({ "--quiet", "--tail", "0", (folder / name).getFullPathName(), output.getFullPathName() });

        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto rendered = readWav (output);
        EXPECT_EQ (rendered.getNumSamples(), (int) samples.size() / 2);
        EXPECT_GT (rendered.getMagnitude (0, 0, rendered.getNumSamples()), 0.0f);
        // The three inputs share one output name, so it is removed before the next run, which then
        // has to write its own.
        output.deleteFile();
    }
}

TEST (RenderHostileInput, AnOutputNameAsLongAsTheFolderTakesIsWritten)
{
    // The file is written under a longer hidden name first, which must still fit.
    ScratchFolder folder;
    writeWav (folder / "in.wav", makeHits (1, 4000, rate, 1), rate, 16);
    // 251 + 4 = 255 characters, the very limit that the refusal of the 300-byte name states.
    const auto output = folder / (juce::String::repeatedString ("n", 251) + ".wav");

    const auto run = runTool ({ "--quiet", (folder / "in.wav").getFullPathName(), output.getFullPathName() });

    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (output.existsAsFile());
    // Just the input and the output: the file under the temporary name must be gone.
    EXPECT_EQ (folder.snapshot().size(), 2u);
}
