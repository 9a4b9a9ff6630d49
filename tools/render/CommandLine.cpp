/*
 * Turns the program's arguments into a RenderOptions, or throws RenderError at the first thing it
 * cannot accept. argumentsFrom makes text of what the platform passes, without the program name;
 * parseCommandLine walks that list through ArgumentReader, recording options as they come and
 * gathering bare words as file names. What those names mean is settled only after the whole list
 * is read, because --out-dir may stand anywhere in it, and so are the checks on combinations.
 * --preset and --set write to the same settings, so their order on the command line matters.
 */
#include "CommandLine.h"
#include "FactoryBank.h"
#include "RenderError.h"

#include "plugin/parameters/NumberText.h"
#include "plugin/state/StrictUtf8.h"

#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>
#endif

namespace
{
    // Both limits serve the range check and its error message, so changing one here keeps the two
    // in step.
    constexpr int maxBlockSize = 65536;
    constexpr int maxJobs = 256;

    /** Hands out the arguments one by one; takes an option's value either from
        "--name=value" or from the next argument. */
    class ArgumentReader
    {
    public:
        // Only a reference is kept, so the array must outlive the reader.
        explicit ArgumentReader (const juce::StringArray& argumentsToRead)
            : arguments (argumentsToRead)
        {
        }

        bool hasMore() const    { return next < arguments.size(); }

        // Call only while hasMore() is true. Splitting at the first '=' is for words that begin
        // with "--": "--set=MIX=20" becomes "--set" with the value "MIX=20", while a file name
        // such as "a=b.wav" and a short form such as "-j=4" stay whole. Each call drops the
        // previous option's inline value.
        juce::String take()
        {
            current = arguments[next++];
            inlineValue.reset();

            if (current.startsWith ("--") && current.containsChar ('='))
            {
                inlineValue = current.fromFirstOccurrenceOf ("=", false, false);
                current = current.upToFirstOccurrenceOf ("=", false, false);
            }

            return current;
        }

        // Belongs to the option last returned by take(), and is called once for it, since without
        // an inline value each call uses up another argument. The next argument is taken whatever
        // it looks like: "--state --quiet" makes "--quiet" the value.
        juce::String value()
        {
            if (inlineValue.has_value())
                return *inlineValue;

            if (! hasMore())
                throw RenderError (current + " needs a value (see --help)");

            return arguments[next++];
        }

        // Catches "--quiet=1", whose value would otherwise be dropped without a word. A separate
        // word after the flag is not looked at here; the main loop takes it as the next argument.
        void expectNoValue() const
        {
            if (inlineValue.has_value())
                throw RenderError (current + " takes no value");
        }

    private:
        const juce::StringArray& arguments;
        int next = 0;
        juce::String current;
        // Being set and being empty are different: "--tail=" holds an empty string, which value()
        // returns instead of taking the next argument.
        std::optional<juce::String> inlineValue;
    };

    // Accepts one leading minus, so callers that need a lower bound must test for it. The cap of
    // 18 digits keeps the number inside 64 bits, whose largest value has 19 digits, so
    // getLargeIntValue() cannot overflow on text that passed. A lone "-" fails because no digits
    // are left.
    bool isWholeNumber (const juce::String& text)
    {
        const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;
        return digits.isNotEmpty() && digits.length() <= 18 && digits.containsOnly ("0123456789");
    }

    // Takes digits with at most one point: the first and last point must be at the same index,
    // which also holds when there is none (both -1). "5", ".5" and "5." pass; "1.2.3", "1e3" and
    // anything with a sign do not.
    bool isDecimalNumber (const juce::String& text)
    {
        return text.isNotEmpty() && text.containsOnly ("0123456789.") && text.indexOfChar ('.') == text.lastIndexOfChar ('.')
            && text != ".";
    }

    // Compares with toString() rather than with spellings of its own, so parsing and printing
    // agree. A new format has to be added to this list and to the message below.
    SampleFormat parseFormat (const juce::String& text)
    {
        for (auto format : { SampleFormat::int16, SampleFormat::int24, SampleFormat::float32 })
            if (text == toString (format))
                return format;

        throw RenderError ("invalid --bits '" + text + "' (one of 16, 24, 32f)");
    }
}

juce::StringArray argumentsFrom (int argc, const char* const* argv)
{
    juce::StringArray arguments;

   #if JUCE_WINDOWS
    // argv holds the arguments in the ANSI code page, which loses every name outside
    // it: they are read as the UTF-16 text Windows passes instead.
    juce::ignoreUnused (argc, argv);
    int count = 0;

    // If the call fails it returns null and the list stays empty.
    if (auto* wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        // Starts at 1 because the first entry is the program's name.
        for (int i = 1; i < count; ++i)
            arguments.add (juce::String (wide[i]));

        // The array and its strings are one allocation, freed by this single call; juce::String
        // has already copied the text.
        LocalFree (wide);
    }
   #else
    for (int i = 1; i < argc; ++i)
    {
        const auto length = std::strlen (argv[i]);

        // Checked before the conversion below, so that no String is built from bytes that are not
        // UTF-8.
        if (! StrictUtf8::isValid (argv[i], length))
        {
            // Shown with the bytes that are not text spelled out, so that the line is text.
            juce::String shown;

            // The length is tested before each byte and a byte adds at most four characters, so
            // the excerpt ends at 203 characters at most. For example, byte 0xe9 is shown as \xe9
            // and a line feed as \x0a.
            for (size_t k = 0; k < length && shown.length() < 200; ++k)
            {
                const auto byte = (juce::uint8) argv[i][k];
                shown << (byte >= 0x20 && byte < 0x7f ? juce::String::charToString ((juce::juce_wchar) byte)
                                                      : "\\x" + juce::String::toHexString (byte).paddedLeft ('0', 2));
            }

            throw RenderError ("argument " + juce::String (i) + " is not valid UTF-8 (names and values must be UTF-8 text): '" + shown + "'");
        }

        arguments.add (juce::String::fromUTF8 (argv[i], (int) length));
    }
   #endif

    return arguments;
}

// Throws RenderError on the first invalid argument. The loop checks each value by itself; rules
// between options wait until the loop is done, so they do not depend on the order of the
// arguments.
RenderOptions parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    RenderOptions options;
    juce::StringArray files;
    ArgumentReader reader (arguments);

    // Relative names are resolved against workingDirectory, and absolute ones are kept as they
    // are. Empty text is refused first, as getChildFile() would otherwise yield the directory
    // itself.
    const auto pathFrom = [&] (const juce::String& text)
    {
        if (text.isEmpty())
            throw RenderError ("empty file name");

        return workingDirectory.getChildFile (text);
    };

    while (reader.hasMore())
    {
        const auto argument = reader.take();

        if (argument == "--help" || argument == "-h")
        {
            options.help = true;
        }
        else if (argument == "--version")
        {
            reader.expectNoValue();
            options.version = true;
        }
        else if (argument == "--list")
        {
            reader.expectNoValue();
            options.list = true;
        }
        else if (argument == "--list-presets")
        {
            reader.expectNoValue();
            options.listPresets = true;
        }
        else if (argument == "--preset")
        {
            const auto name = reader.value();
            const auto& bank = FactoryBank::builtIn();
            const auto* preset = FactoryBank::find (bank, name);

            if (preset == nullptr)
            {
                juce::StringArray names;

                for (const auto& p : bank)
                    names.add ("'" + p.name + "'");

                throw RenderError ("unknown preset '" + name + "'; the presets are " + names.joinIntoString (", "));
            }

            // Every parameter, as if each had been given with --set here: a later --set adjusts it.
            const auto presetSettings = FactoryBank::settingsOf (*preset);

            // Overwrites values already set, so a --set given before --preset is lost for any
            // parameter the preset holds.
            for (const auto& id : presetSettings.getAllKeys())
                options.settings.set (id, presetSettings[id]);
        }
        else if (argument == "--quiet" || argument == "-q")
        {
            reader.expectNoValue();
            options.quiet = true;
        }
        else if (argument == "--block-size")
        {
            const auto text = reader.value();

            // The order of the tests matters: the 64-bit value is read once the text is known to
            // be a number, and the range is checked on it. Reading an int at once could wrap a
            // large number such as 4294967297 into the range.
            if (! isWholeNumber (text) || text.getLargeIntValue() < 1 || text.getLargeIntValue() > maxBlockSize)
                throw RenderError ("invalid --block-size '" + text + "' (a whole number from 1 to " + juce::String (maxBlockSize) + ")");

            options.blockSize = text.getIntValue();
        }
        else if (argument == "--tail")
        {
            const auto text = reader.value();

            // No test for a negative number is needed, because isDecimalNumber() accepts no sign.
            if (! isDecimalNumber (text) || NumberText::readDouble (text) > 3600.0)
                throw RenderError ("invalid --tail '" + text + "' (seconds, from 0 to 3600)");

            options.tailSeconds = NumberText::readDouble (text);
        }
        else if (argument == "--bits")
        {
            options.format = parseFormat (reader.value());
        }
        else if (argument == "--set")
        {
            const auto text = reader.value();
            // The text is split at its first '=', so a value may contain others. The id is trimmed
            // and put in upper case, but the value is stored as typed, even when empty; neither is
            // checked here against the known parameters.
            const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();

            if (! text.containsChar ('=') || id.isEmpty())
                throw RenderError ("--set expects ID=VALUE, got '" + text + "'");

            // A later --set of the same parameter replaces the earlier one.
            options.settings.set (id.toUpperCase(), text.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (argument == "--state")
        {
            options.stateFile = pathFrom (reader.value());
        }
        else if (argument == "--save-state")
        {
            options.saveStateFile = pathFrom (reader.value());
        }
        else if (argument == "--plot")
        {
            options.plotFile = pathFrom (reader.value());
        }
        else if (argument == "--out-dir")
        {
            options.outDir = pathFrom (reader.value());
        }
        else if (argument == "--jobs" || argument == "-j")
        {
            const auto text = reader.value();

            // Zero is refused, which leaves 0 in options.jobs free to mean that --jobs was not
            // given, as the check after the loop relies on.
            if (! isWholeNumber (text) || text.getLargeIntValue() < 1 || text.getLargeIntValue() > maxJobs)
                throw RenderError ("invalid --jobs '" + text + "' (a whole number from 1 to " + juce::String (maxJobs) + ")");

            options.jobs = text.getIntValue();
        }
        else if (argument == "--format")
        {
            const auto text = reader.value().toLowerCase();

            if (text != "wav" && text != "flac")
                throw RenderError ("invalid --format '" + text + "' (wav or flac)");

            options.batchType = text == "flac" ? FileType::flac : FileType::wav;
        }
        else if (argument == "--seed")
        {
            const auto text = reader.value();

            // Unlike the other whole numbers, a seed has no range of its own: negative ones pass,
            // and the limit is the 18 digits of isWholeNumber().
            if (! isWholeNumber (text))
                throw RenderError ("invalid --seed '" + text + "' (a whole number)");

            options.seed = text.getLargeIntValue();
        }
        else if (argument.startsWith ("-") && argument != "-")
        {
            // A file whose name begins with a dash also ends up here; it can be given as
            // "./-name.wav". A lone "-" is taken as a file name.
            throw RenderError ("unknown option " + argument + " (see --help)");
        }
        else
        {
            // Kept as plain text in the order given, since whether a name is an input or the
            // output is not known yet.
            files.add (argument);
        }
    }

    // These skip the checks on file names and combinations below, but not those in the loop:
    // "--version --jobs 0" still throws. --list is not among them because it can go together with
    // a render.
    if (options.help || options.version || options.listPresets)
        return options;

    if (options.isBatch())
    {
        if (files.isEmpty())
            throw RenderError ("--out-dir needs at least one INPUT (see --help)");

        // One picture would not tell which file it shows, and many would crowd the folder.
        if (options.plotFile != juce::File())
            throw RenderError ("--plot draws one file and cannot be used with --out-dir");

        for (const auto& file : files)
            options.inputs.add (pathFrom (file));

        // With no --format, batchType is empty and compares unequal to flac, so 32f passes.
        if (options.batchType == FileType::flac && options.format == SampleFormat::float32)
            throw RenderError ("FLAC holds 16- or 24-bit samples, not 32-bit float (use --bits 16 or 24)");

        return options;
    }

    if (options.jobs != 0)
        throw RenderError ("--jobs is for --out-dir");

    // A single OUTPUT's type comes from its name.
    if (options.batchType.has_value())
        throw RenderError ("--format is for --out-dir; OUTPUT is FLAC when its name ends in .flac");

    // Two names make one render, also beside --list or --save-state. No names at all will do only
    // with one of those two; one name, or three and more, is always an error.
    if (files.size() == 2)
    {
        options.input = pathFrom (files[0]);
        options.output = pathFrom (files[1]);
    }
    else if (! files.isEmpty() || ! (options.list || options.saveStateFile != juce::File()))
    {
        throw RenderError ("expected INPUT and OUTPUT, got " + juce::String (files.size())
                           + (files.size() == 1 ? " file name" : " file names") + " (see --help)");
    }

    if (options.plotFile != juce::File() && ! options.hasAudio())
        throw RenderError ("--plot needs INPUT and OUTPUT");

    // Nothing but WAV and FLAC is written, so any other name would be a WAV file misnamed.
    if (options.hasAudio() && ! fileTypeFor (options.output).has_value())
        throw RenderError ("OUTPUT's name must end in .wav or .flac (WAV and FLAC are what it writes): "
                           + options.output.getFullPathName());

    // Refused here, before any audio is read; otherwise it would first come up when
    // AudioFileWriter is constructed.
    if (options.hasAudio() && fileTypeFor (options.output) == FileType::flac && options.format == SampleFormat::float32)
        throw RenderError ("FLAC holds 16- or 24-bit samples, not 32-bit float (use --bits 16 or 24)");

    return options;
}

// The defaults, ranges and option names in this text are typed by hand, so a change in
// parseCommandLine() has to be repeated here. Line breaks and spaces inside the raw string are
// printed as they stand.
juce::String usageText()
{
    return R"(usage: ondravell-render [options] INPUT OUTPUT
       ondravell-render [options] --out-dir DIR INPUT...
       ondravell-render [options] --list
       ondravell-render [options] --save-state FILE
       ondravell-render --list-presets
       ondravell-render --version

Runs Ondravell over a WAV, AIFF or FLAC file (mono or stereo, at its own sample
rate) and writes the result with the same channels and rate: as WAV when
OUTPUT ends in .wav, as FLAC when it ends in .flac. With --out-dir, renders every INPUT
with the same settings to DIR/<name>.wav (or .flac), several at once.

options:
  --set ID=VALUE      set a parameter in its own unit, e.g. --set RELEASE=200;
                      may be repeated; --list shows the ids and ranges
  --preset NAME       start from a factory preset (--list-presets shows them);
                      it sets every parameter, so a --set after it adjusts it
  --list-presets      print the factory presets' names and descriptions
  --state FILE        start from a saved state, or a VST 2.4 program (.fxp) or
                      bank (.fxb) of Ondravell (applied before every --set
                      and --preset)
  --save-state FILE   write the final settings as a saved state
  --list              print the parameters with their current values
  --block-size N      samples per processing block (default 512)
  --tail SECONDS      silence processed after the input ends, so that the rattle
                      and the reverb die away (default: from RELEASE, ROOM_SIZE, MIX)
  --bits 16|24|32f    output sample format (default 24; FLAC: 16 or 24)
  --seed N            make the rattle's noise reproducible
  --plot FILE.png     draw input, output and the level of the added rattle
  --out-dir DIR       render each INPUT to DIR/<its name>.wav
  --jobs N            with --out-dir: files rendered at once (default: one per core)
  --format wav|flac   with --out-dir: the outputs' type (default wav)
  --quiet             no progress bar and no summary
  --version           print the version
  --help              show this help

Files are written under a temporary name and moved into place when complete.
)";
}
