/*  The renderer's --state file: arbitrary bytes written to a file and read and applied
    by the renderer's own code (RenderSettings), as `ondravell-render --state FILE` does:
    a saved state of ours, or a VST 2.4 program or bank (the reader the standalone
    application's "Load a saved state..." shares).

    Checks: the file is either refused with a one-line error (RenderError) or applied,
    and then every limited parameter is inside its range; nothing crashes or hangs.

    Input: the file.
*/

#include "plugin/PluginProcessor.h"
#include "RenderError.h"
#include "RenderSettings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// libFuzzer's entry point, which it declares nowhere we can include.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

namespace
{
    [[noreturn]] void fail (const char* what)
    {
        std::fprintf (stderr, "\nthe renderer's --state broke its contract: %s\n", what);
        std::abort();
    }

    juce::File scratchFile()
    {
        static const auto folder = juce::File::createTempFile ("ondravell-render-state-fuzz");
        folder.createDirectory();
        return folder.getChildFile ("fuzzed.state");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // Never destroyed: building a processor costs far more than a restore.
    static auto* const processor = new OndravellAudioProcessor();

    const auto file = scratchFile();

    if (! file.replaceWithData (data, size))
        fail ("the scratch file cannot be written");

    try
    {
        const RenderSettings settings (file, {});
        settings.applyTo (*processor);

        // The linear parameters take a state's values as they are, as they do in a
        // host (the chain copes with any); the logarithmic ones are limited.
        for (auto* parameter : processor->getParameters())
            if (auto* logarithmic = dynamic_cast<CustomAudioParameterDoubleLog*> (parameter))
                if (! (logarithmic->value.get() >= logarithmic->minValue && logarithmic->value.get() <= logarithmic->maxValue))
                    fail ("an applied state leaves a limited parameter outside its range");
    }
    catch (const RenderError&)
    {
    }

    return 0;
}
