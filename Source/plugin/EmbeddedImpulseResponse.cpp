#include "EmbeddedImpulseResponse.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <BinaryData.h>

bool chain::EmbeddedImpulseResponse::decode (juce::AudioBuffer<float>& samples, double& sampleRate)
{
    juce::WavAudioFormat wavFormat;
    std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (new juce::MemoryInputStream (BinaryData::Snare03_A_wav,
                                                                                                             (size_t) BinaryData::Snare03_A_wavSize,
                                                                                                             false),
                                                                                 true));
    if (reader == nullptr || reader->numChannels == 0 || reader->lengthInSamples <= 0)
        return false;

    const auto numFrames = (int) reader->lengthInSamples;
    samples.setSize ((int) reader->numChannels, numFrames);
    reader->read (&samples, 0, numFrames, 0, true, true);
    sampleRate = reader->sampleRate;
    return true;
}
