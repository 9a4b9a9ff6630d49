#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

//==============================================================================
/** The sample formats ondravell-render writes. */
enum class SampleFormat
{
    int16,
    int24,
    float32
};

/** The text used for a format on the command line: "16", "24" or "32f". */
juce::String toString (SampleFormat format);

/** An audio file read whole into memory. */
struct AudioFileContents
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    juce::String formatName;
};

/** Reads a WAV or AIFF file with one or two channels.
    Throws RenderError with a one-line message when the file is missing, unreadable,
    in another format or has more than two channels. */
AudioFileContents readAudioFile (const juce::File& file);

/** Writes a WAV file with the given sample format; throws RenderError on failure. */
void writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& samples,
                   double sampleRate, SampleFormat format);
