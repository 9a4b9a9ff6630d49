/*  The renderer's audio input: arbitrary bytes opened as a WAV, AIFF or FLAC file
    exactly as ondravell-render opens its input (JUCE's readers, Debian's libFLAC
    underneath), then read to the end a stretch at a time.

    Checks: a file is either refused with a one-line error (RenderError) or read
    to its end (or the first few million samples: a FLAC file of constant frames
    holds far more samples than bytes); nothing crashes.

    Input: one byte choosing the file's extension, then the file.
*/

#include "AudioFiles.h"
#include "RenderError.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// libFuzzer's entry point, which it declares nowhere we can include.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

namespace
{
    [[noreturn]] void fail (const char* what)
    {
        std::fprintf (stderr, "\nthe renderer's input broke its contract: %s\n", what);
        std::abort();
    }

    juce::File scratchFile (const char* extension)
    {
        static const auto folder = juce::File::createTempFile ("ondravell-audio-fuzz");
        folder.createDirectory();
        return folder.getChildFile (juce::String ("input") + extension);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    const char* extensions[] = { ".wav", ".aiff", ".flac", ".WAV" };
    const auto file = scratchFile (extensions[data[0] % 4]);

    if (! file.replaceWithData (data + 1, size - 1))
        fail ("the scratch file cannot be written");

    try
    {
        AudioFileReader reader (file);

        if (reader.getNumChannels() < 1 || reader.getNumChannels() > 2)
            fail ("a file with an unsupported channel count is accepted");

        if (reader.getLengthInSamples() < 0)
            fail ("a negative length");

        juce::AudioBuffer<float> stretch (reader.getNumChannels(), 4096);
        const auto toRead = juce::jmin (reader.getLengthInSamples(), (juce::int64) 1 << 22);

        for (juce::int64 done = 0; done < toRead; done += stretch.getNumSamples())
            reader.read (stretch);
    }
    catch (const RenderError&)
    {
    }

    return 0;
}
