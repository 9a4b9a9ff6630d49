/*  The renderer's command line: arbitrary bytes split into arguments and read by the
    renderer's own code, as main() reads them (argumentsFrom, then parseCommandLine),
    and each --set then applied to a processor as a run applies it.

    Checks: the arguments are either refused with a one-line error (RenderError) or
    taken, and an argument that is not strict UTF-8 is never taken; what is taken is
    inside the limits the options document; nothing crashes or hangs. No file is read
    or written: the file names are only parsed.

    Input: the arguments, each ended by a zero byte (the last one by the end of the input).
*/

#include "CommandLine.h"
#include "plugin/PluginProcessor.h"
#include "RenderError.h"
#include "RenderSettings.h"
#include "plugin/state/StrictUtf8.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// libFuzzer's entry point, which it declares nowhere we can include.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

namespace
{
    [[noreturn]] void fail (const char* what)
    {
        std::fprintf (stderr, "\nthe renderer's command line broke its contract: %s\n", what);
        std::abort();
    }

    void check (bool condition, const char* what)
    {
        if (! condition)
            fail (what);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // Never destroyed: building a processor costs far more than parsing.
    static auto* const processor = new OndravellAudioProcessor();

    std::vector<std::string> words { "ondravell-render" };
    words.emplace_back();

    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += (char) data[i];
    }

    std::vector<const char*> argv;

    for (const auto& word : words)
        argv.push_back (word.c_str());

    argv.push_back (nullptr);

    auto allText = true;

    for (size_t i = 1; i < words.size(); ++i)
        allText = allText && StrictUtf8::isValid (words[i].data(), words[i].size());

    try
    {
        const auto arguments = argumentsFrom ((int) words.size(), argv.data());
        check (allText, "an argument that is not UTF-8 is taken");

        const auto options = parseCommandLine (arguments, juce::File ("/nonexistent/working-directory"));

        check (options.blockSize >= 1 && options.blockSize <= 65536, "a block size outside 1 to 65536 is taken");
        check (options.jobs >= 0 && options.jobs <= 256, "a number of jobs outside 1 to 256 is taken");
        check (! options.tailSeconds.has_value() || (*options.tailSeconds >= 0.0 && *options.tailSeconds <= 3600.0),
               "a tail outside 0 to 3600 s is taken");
        check (! options.hasAudio() || options.output != juce::File(), "an INPUT is taken without an OUTPUT");

        // The state file is left unread: a fuzzed name could be any file on the machine.
        RenderSettings ({}, options.settings).applyTo (*processor);
    }
    catch (const RenderError& error)
    {
        check (std::strchr (error.what(), '\n') == nullptr, "a refusal takes more than one line");
    }

    return 0;
}
