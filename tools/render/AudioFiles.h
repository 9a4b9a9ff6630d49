#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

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

/** The file types ondravell-render writes. */
enum class FileType
{
    wav,
    flac
};

/** FLAC for a name ending in .flac, WAV for one ending in .wav (in any case), and
    nothing for any other: those are the two types the renderer writes. */
std::optional<FileType> fileTypeFor (const juce::File& output);

/** The extension for a type, with its dot. */
juce::String extensionOf (FileType type);

//==============================================================================
/**
    A WAV, AIFF or FLAC file with one or two channels, read from start to end a stretch at a time.

    Its length is what the file really holds: a header can claim more, when the file
    was cut short or was written to a pipe and never given its final length, and the
    reader would then make up silence for the missing part.
*/
class AudioFileReader
{
public:
    /** Opens and checks the file. Throws RenderError with a one-line message when it is
        missing, unreadable, in another format, has more than two channels or an
        unsupported sample rate. */
    explicit AudioFileReader (const juce::File& file);
    ~AudioFileReader();

    int getNumChannels() const noexcept                     { return (int) reader->numChannels; }
    double getSampleRate() const noexcept                   { return reader->sampleRate; }

    /** The number of samples per channel the file holds. */
    juce::int64 getLengthInSamples() const noexcept         { return length; }

    /** The number of samples per channel the header claims; more than the length when
        the data stops early. */
    juce::int64 getClaimedLengthInSamples() const noexcept  { return reader->lengthInSamples; }

    /** Fills the whole destination with the next samples; past the end it is silence.
        Throws RenderError if the file cannot be read. */
    void read (juce::AudioBuffer<float>& destination);

private:
    class PositionRecorder;

    juce::int64 lengthTheDataHolds();

    juce::File file;
    PositionRecorder* stream = nullptr;     // owned by the reader
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 length = 0, position = 0;

    JUCE_DECLARE_NON_COPYABLE (AudioFileReader)
};

/** An audio file read whole into memory; for material that is known to be short. */
struct AudioFileContents
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

/** Reads a whole file through AudioFileReader; throws RenderError as it does. */
AudioFileContents readAudioFile (const juce::File& file);

//==============================================================================
/** Writes a WAV or FLAC file into a stream a stretch at a time. A write that fails throws
    RenderError, so a full disk stops the render at once rather than at the end. */
class AudioFileWriter
{
public:
    /** The name is only for messages. Throws RenderError for a format the type cannot
        hold (FLAC has no floating-point samples). */
    AudioFileWriter (std::unique_ptr<juce::OutputStream> stream, const juce::String& name, FileType type,
                     double sampleRate, int numChannels, SampleFormat format);
    ~AudioFileWriter();

    void write (const juce::AudioBuffer<float>& samples);

    /** Completes the header and lets go of the stream. */
    void finish();

private:
    juce::String name;
    std::unique_ptr<juce::AudioFormatWriter> writer;

    JUCE_DECLARE_NON_COPYABLE (AudioFileWriter)
};
