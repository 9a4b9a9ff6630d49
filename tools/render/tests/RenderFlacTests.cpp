#include "RenderTestHelpers.h"

#include "AudioFiles.h"
#include "FlacFormat.h"

namespace
{
    constexpr double rate = 48000.0;

    void writeFlac (const juce::File& file, const juce::AudioBuffer<float>& samples, int bitsPerSample)
    {
        file.deleteFile();
        auto flac = makeFlacFormat();
        std::unique_ptr<juce::AudioFormatWriter> writer (flac->createWriterFor (new juce::FileOutputStream (file), rate,
                                                                                (unsigned int) samples.getNumChannels(),
                                                                                bitsPerSample, {}, 5));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
    }

    /** The bit depth the file's own header gives, or 0 if it is not FLAC. */
    int flacBitDepth (const juce::File& file)
    {
        auto flac = makeFlacFormat();
        std::unique_ptr<juce::AudioFormatReader> reader (flac->createReaderFor (file.createInputStream().release(), true));
        return reader != nullptr ? (int) reader->bitsPerSample : 0;
    }

    juce::MemoryBlock contentsOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }
}

class RenderFlac  : public testing::TestWithParam<int> {};

// FLAC is lossless: reading FLAC gives what reading WAV gives, and a FLAC output holds
// exactly the samples of a WAV output of the same bit depth.
TEST_P (RenderFlac, HoldsWhatWavHoldsInAndOut)
{
    const auto bits = GetParam();
    ScratchFolder folder;
    (folder / "out").createDirectory();

    // Both inputs hold the same 24-bit numbers: JUCE's writers turn floats into them alike.
    const auto input = makeHits (2, 40000, rate, 8);
    writeWav (folder / "in.wav", input, rate, 24);
    writeFlac (folder / "in.flac", input, 24);

    const juce::StringArray settings { "--seed", "9", "--set", "WET=0.6", "--set", "GAIN=12", "--bits", juce::String (bits), "--quiet" };
    const auto render = [&] (juce::StringArray arguments)
    {
        arguments.addArray (settings);
        const auto run = runTool (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.output;
    };

    render ({ (folder / "in.wav").getFullPathName(), (folder / "from-wav.wav").getFullPathName() });
    render ({ (folder / "in.flac").getFullPathName(), (folder / "from-flac.flac").getFullPathName() });
    render ({ "--format", "flac", "--out-dir", (folder / "out").getFullPathName(), (folder / "in.flac").getFullPathName() });

    EXPECT_EQ (flacBitDepth (folder / "from-flac.flac"), bits);
    EXPECT_EQ (flacBitDepth (folder / "from-wav.wav"), 0);

    const auto fromWav = readAudioFile (folder / "from-wav.wav").samples;
    const auto fromFlac = readAudioFile (folder / "from-flac.flac").samples;
    ASSERT_EQ (fromFlac.getNumChannels(), 2);
    ASSERT_EQ (fromFlac.getNumSamples(), fromWav.getNumSamples());

    // GAIN +12 dB drives the loudest hits past full scale, where both formats clip alike.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < fromWav.getNumSamples(); ++i)
            ASSERT_EQ (fromFlac.getSample (channel, i), fromWav.getSample (channel, i)) << "channel " << channel << " sample " << i;

    EXPECT_GT (fromWav.getMagnitude (0, fromWav.getNumSamples()), 0.99f);
    EXPECT_TRUE (contentsOf (folder / "out/in.flac") == contentsOf (folder / "from-flac.flac"));
}

INSTANTIATE_TEST_SUITE_P (BitDepths, RenderFlac, testing::Values (16, 24));
