#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

//==============================================================================
/** The recorded snare response built into the plug-in as a WAV file. */
namespace chain::EmbeddedImpulseResponse
{
    /** Decodes every channel of the file, full scale being 1.0, into samples, and
        gives the rate it was recorded at. Returns false, leaving both untouched, if
        the file cannot be read or holds no audio. */
    bool decode (juce::AudioBuffer<float>& samples, double& sampleRate);
}
