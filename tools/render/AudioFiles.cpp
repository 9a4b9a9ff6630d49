#include "AudioFiles.h"
#include "RenderError.h"

juce::String toString (SampleFormat format)
{
    switch (format)
    {
        case SampleFormat::int16:   return "16";
        case SampleFormat::int24:   return "24";
        case SampleFormat::float32: return "32f";
    }

    return {};
}

AudioFileContents readAudioFile (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (file.isDirectory())
        throw RenderError ("input is a folder, not an audio file: " + path);

    if (! file.existsAsFile())
        throw RenderError ("input file does not exist: " + path);

    auto stream = file.createInputStream();

    if (stream == nullptr)
        throw RenderError ("cannot read input file: " + path);

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);

    // Decide by content, not by the file name's extension.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
        throw RenderError ("unsupported audio format (WAV and AIFF can be read): " + path);

    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw RenderError ("input has " + juce::String (reader->numChannels)
                           + " channels; only mono and stereo can be processed: " + path);

    // Past this the reverb's delay lines would grow without bound, and no recording is made at such rates.
    if (! (reader->sampleRate >= 1000.0 && reader->sampleRate <= 768000.0))
        throw RenderError ("input's sample rate of " + juce::String (reader->sampleRate) + " Hz is not supported (1 kHz to 768 kHz): " + path);

    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        throw RenderError ("input is too long to be processed in one piece: " + path);

    AudioFileContents contents;
    contents.sampleRate = reader->sampleRate;
    contents.formatName = reader->getFormatName();

    const auto numFrames = (int) reader->lengthInSamples;
    contents.samples.setSize ((int) reader->numChannels, numFrames);

    if (! reader->read (&contents.samples, 0, numFrames, 0, true, true))
        throw RenderError ("cannot decode input file: " + path);

    return contents;
}

void writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& samples,
                   double sampleRate, SampleFormat format)
{
    const auto bits = format == SampleFormat::int16 ? 16 : (format == SampleFormat::int24 ? 24 : 32);

    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        throw RenderError ("cannot write " + file.getFullPathName() + ": " + stream->getStatus().getErrorMessage());

    // JUCE writes 32-bit WAV data as IEEE float.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                          (unsigned int) samples.getNumChannels(),
                                                                          bits, {}, 0));
    if (writer == nullptr)
        throw RenderError ("cannot write a " + juce::String (bits) + "-bit WAV file with "
                           + juce::String (samples.getNumChannels()) + " channels at "
                           + juce::String (sampleRate) + " Hz");

    stream.release();   // the writer owns it now

    const auto written = writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    writer.reset();     // finishes the header and closes the file

    // The stream reports no write errors, so a full disk shows only as a short file.
    const auto dataBytes = (juce::int64) samples.getNumSamples() * samples.getNumChannels() * (bits / 8);

    if (! written || file.getSize() < dataBytes)
        throw RenderError ("cannot write " + file.getFullPathName() + " (is the disk full?)");
}
