// JUCE's FLAC classes, compiled in this file alone with FLAC switched on (the shared
// code switches it off for the plug-ins) and taken from the system's <FLAC/all.h>
// rather than JUCE's bundled copy of the library. Nothing else may come first: the
// module header must see these settings. The classes' source is the build's patched
// copy (cmake/juce-patches/flac-reader-no-seek.patch: no seek, which libFLAC can make
// last for ever on a damaged stream).
#undef JUCE_USE_FLAC
#define JUCE_USE_FLAC 1
#define JUCE_INCLUDE_FLAC_CODE 0

#include <juce_audio_formats/juce_audio_formats.h>
#include ONDRAVELL_JUCE_FLAC_READER_SOURCE

#include "FlacFormat.h"

std::unique_ptr<juce::AudioFormat> makeFlacFormat()
{
    return std::make_unique<juce::FlacAudioFormat>();
}
