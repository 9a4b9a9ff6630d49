/*
    The built VST3, scanned and loaded as a Windows host does, renders the demo drums
    with the rattle the Linux renderer adds to them, at 44.1, 48 and 96 kHz: the same
    level (within 0.5 dB), spectral centre and rise and fall over time. The drums and
    the Linux renders are made on the Linux side (hosted-rattle-test.sh), in the folder
    ONDRAVELL_RATTLE_DIR names: drums-<rate>.wav and linux-<rate>.wav.
*/

#include "ScannedVst3.h"
#include "support/RattleComparison.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    constexpr int blockSize = 512;

    juce::AudioBuffer<float> readWav (const juce::File& file, double& sampleRate)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        sampleRate = reader->sampleRate;
        return buffer;
    }

    /** The whole signal through the plug-in, block by block, in place. */
    void process (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& signal)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            const auto length = juce::jmin (blockSize, signal.getNumSamples() - start);
            block.setSize (2, length, false, false, true);

            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, signal, ch, start, length);

            instance.processBlock (block, midi);

            for (int ch = 0; ch < 2; ++ch)
                signal.copyFrom (ch, start, block, ch, 0, length);
        }
    }
}

class WindowsHostedRattle  : public ::testing::TestWithParam<int> {};

TEST_P (WindowsHostedRattle, TheScannedVst3AddsTheRattleTheLinuxRendererAdds)
{
    const auto* folderName = std::getenv ("ONDRAVELL_RATTLE_DIR");
    ASSERT_NE (folderName, nullptr) << "ONDRAVELL_RATTLE_DIR names no folder";
    const juce::File folder (folderName);

    double inputRate = 0.0, referenceRate = 0.0;
    const auto drums = readWav (folder.getChildFile ("drums-" + juce::String (GetParam()) + ".wav"), inputRate);
    const auto reference = readWav (folder.getChildFile ("linux-" + juce::String (GetParam()) + ".wav"), referenceRate);
    ASSERT_EQ (drums.getNumChannels(), 2);
    ASSERT_EQ (reference.getNumChannels(), 2);
    ASSERT_EQ (inputRate, (double) GetParam());
    ASSERT_EQ (referenceRate, (double) GetParam());
    ASSERT_GE (reference.getNumSamples(), drums.getNumSamples());

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = ScannedVst3::load (format, inputRate, blockSize, error);
    ASSERT_NE (instance, nullptr) << error;

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (instance->setBusesLayout (stereo));
    instance->prepareToPlay (inputRate, blockSize);

    // Only the processed path, as the renderer was asked for (WET 1).
    for (auto* parameter : instance->getParameters())
        if (parameter->getName (100) == "Dry/Wet")
            parameter->setValueNotifyingHost (1.0f);

    // The drums, then silence for as long as the renderer's tail.
    juce::AudioBuffer<float> hosted (2, reference.getNumSamples());
    hosted.clear();

    for (int ch = 0; ch < 2; ++ch)
        hosted.copyFrom (ch, 0, drums, ch, 0, drums.getNumSamples());

    process (*instance, hosted);
    instance->releaseResources();

    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE ("channel " + juce::String (ch));
        const auto* rattle = hosted.getReadPointer (ch);
        const auto* linuxRender = reference.getReadPointer (ch);
        RattleComparison::expectSameRattle ({ std::vector<float> (rattle, rattle + hosted.getNumSamples()), inputRate },
                                            { std::vector<float> (linuxRender, linuxRender + reference.getNumSamples()), referenceRate });
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, WindowsHostedRattle, ::testing::Values (44100, 48000, 96000),
                          [] (const ::testing::TestParamInfo<int>& rate) { return std::to_string (rate.param); });
