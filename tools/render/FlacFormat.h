#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** JUCE's FLAC format, reading and writing through the system's libFLAC.

    The plug-in's shared code is built without FLAC, so that the plug-ins do not depend
    on libFLAC; only the renderer compiles JUCE's FLAC classes, in FlacFormat.cpp. */
std::unique_ptr<juce::AudioFormat> makeFlacFormat();
