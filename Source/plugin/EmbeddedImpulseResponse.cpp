/*
 * Decodes the WAV data compiled into the binary into floating-point samples, once per call,
 * keeping no copy between calls.
 */
#include "EmbeddedImpulseResponse.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <BinaryData.h>

chain::ImpulseResponse chain::EmbeddedImpulseResponse::decode()
{
    juce::WavAudioFormat wavFormat;
    // The stream reads the embedded bytes in place (false: no copy). The reader owns the stream,
    // and the final true frees it if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (new juce::MemoryInputStream (BinaryData::Snare03_A_wav,
                                                                                                             (size_t) BinaryData::Snare03_A_wavSize,
                                                                                                             false),
                                                                                 true));
    ImpulseResponse response;

    if (reader == nullptr || reader->numChannels == 0 || reader->lengthInSamples <= 0)
        return response;

    const auto numFrames = (int) reader->lengthInSamples;
    response.samples.setSize ((int) reader->numChannels, numFrames);
    // Integer samples become floats here; both flags true takes left and right alike.
    reader->read (&response.samples, 0, numFrames, 0, true, true);
    response.sampleRate = reader->sampleRate;
    return response;
}
