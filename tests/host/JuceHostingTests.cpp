/*
    The built VST3 and LV2 plug-ins loaded through JUCE's own hosting classes,
    the way a JUCE-based host loads them: parameters, saved state, audio, and
    the VST3's window.
*/

#include "BuiltPlugins.h"
#include "JuceHost.h"
#include "support/RattleComparison.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
    using Format = JuceHost::Format;

    // The bus layout goes in before prepareToPlay, because a JUCE processor takes layout changes
    // only while it is not running. The block size given here is the upper limit that process()
    // must keep to.
    void prepareStereo (juce::AudioPluginInstance& instance)
    {
        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());
        instance.setBusesLayout (stereo);
        instance.prepareToPlay (JuceHost::sampleRate, JuceHost::blockSize);
    }

    // Runs the whole signal through the plug-in block by block, in place.
    void process (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& signal)
    {
        // processBlock works in place, so the block needs as many channels as the larger of the
        // plug-in's two sides. The floor of 2 keeps room for a stereo signal in the copies below.
        const auto channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(), 2);
        juce::AudioBuffer<float> block (channels, JuceHost::blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < signal.getNumSamples(); start += JuceHost::blockSize)
        {
            // The last block may be short: the 86400 samples of DrumHits make 168 blocks of 512
            // and one of 384.
            const auto length = juce::jmin (JuceHost::blockSize, signal.getNumSamples() - start);
            // The final true reuses the memory already allocated, which is enough because length
            // never exceeds the size the block started with.
            block.setSize (channels, length, false, false, true);
            // Channels beyond those of the signal would otherwise carry the previous block's
            // output back in as input.
            block.clear();

            for (int ch = 0; ch < signal.getNumChannels(); ++ch)
                block.copyFrom (ch, 0, signal, ch, start, length);

            instance.processBlock (block, midi);

            for (int ch = 0; ch < signal.getNumChannels(); ++ch)
                signal.copyFrom (ch, start, block, ch, 0, length);
        }
    }

    // Gives the plug-in blocks to run, so that a parameter or state change made from the host side
    // can take effect before it is read back. The output is thrown away.
    void processSilence (juce::AudioPluginInstance& instance, int numBlocks = 2)
    {
        juce::AudioBuffer<float> silence (2, numBlocks * JuceHost::blockSize);
        silence.clear();
        process (instance, silence);
    }

    // Tests look parameters up by name: a format may put one of its own (the
    // VST3 wrapper's bypass) among them.
    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        // The first match wins, and 100 is the longest name, in characters, that the parameter may
        // return.
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (100) == name)
                return parameter;

        return nullptr;
    }

    juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        return state;
    }

    //==============================================================================
    class HostedPlugin  : public ::testing::TestWithParam<Format>
    {
    protected:
        // A failed load is recorded with ADD_FAILURE, since the ASSERT macros cannot be used in a
        // function that returns a value. The test carries on with a null pointer, so each caller
        // must check the result before using it.
        std::unique_ptr<juce::AudioPluginInstance> loadPrepared()
        {
            juce::String error;
            auto instance = host.load (GetParam(), error);

            if (instance != nullptr)
                prepareStereo (*instance);
            else
                ADD_FAILURE() << JuceHost::formatName (GetParam()) << ": " << error;

            return instance;
        }

        // GoogleTest builds a new fixture for each test, and a test's local instances are
        // destroyed before this member, so the host outlives the plug-ins it loaded.
        JuceHost host;
    };

    // Becomes the last part of the test's name, which GoogleTest limits to letters, digits and
    // underscores.
    std::string formatTestName (const ::testing::TestParamInfo<Format>& info)
    {
        return JuceHost::formatName (info.param);
    }
}

//==============================================================================
TEST_P (HostedPlugin, ListsTheTwelveParametersWithTheirNames)
{
    auto instance = loadPrepared();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Ondravell");

    // Besides the twelve, the VST3 wrapper has a bypass of its own; the LV2 plug-in
    // has no switch among its controls (hosts bypass it themselves).
    juce::StringArray names, ids;

    for (auto* parameter : instance->getParameters())
    {
        // With no bypass parameter the pointer is null and nothing is skipped.
        if (parameter == instance->getBypassParameter())
            continue;

        names.add (parameter->getName (100));

        // A parameter that is not of the hosted type adds no id, so ids can end up shorter than
        // names; its size is checked separately before it is indexed.
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            ids.add (hosted->getParameterID());
    }

    ASSERT_EQ (names.size(), BuiltPlugins::numParameters);
    EXPECT_EQ (instance->getBypassParameter() != nullptr, GetParam() == Format::vst3);

    // Both keep the processor's order; LV2 names each control port by its
    // parameter's id.
    for (int i = 0; i < BuiltPlugins::numParameters; ++i)
        EXPECT_EQ (names[i], BuiltPlugins::parameters[(size_t) i].name) << i;

    if (GetParam() == Format::lv2)
    {
        ASSERT_EQ (ids.size(), BuiltPlugins::numParameters);

        // Only the end is compared, which leaves room for a prefix in front of the parameter's id.
        for (int i = 0; i < BuiltPlugins::numParameters; ++i)
            EXPECT_TRUE (ids[i].endsWith (BuiltPlugins::parameters[(size_t) i].id)) << ids[i];
    }
}

TEST_P (HostedPlugin, StateRoundTripsIntoAnotherInstance)
{
    auto first = loadPrepared();
    auto second = loadPrepared();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    auto* firstMix = findParameter (*first, "Mix");
    auto* secondMix = findParameter (*second, "Mix");
    ASSERT_NE (firstMix, nullptr);
    ASSERT_NE (secondMix, nullptr);

    firstMix->setValueNotifyingHost (0.5f);
    processSilence (*first);
    const auto movedState = stateOf (*first);
    // Guards the test itself: if the two states were equal already, the comparison at the end
    // would pass even if setStateInformation did nothing.
    ASSERT_NE (movedState, stateOf (*second));

    second->setStateInformation (movedState.getData(), (int) movedState.getSize());
    processSilence (*second);

    // Checks the value as the host sees it, with a small tolerance for float conversions; the next
    // check compares the whole state byte for byte.
    EXPECT_NEAR (secondMix->getValue(), 0.5f, 1.0e-6f);
    EXPECT_EQ (stateOf (*second), movedState);
}

namespace
{
    /** A few drum-like hits, decaying noise bursts after a silent lead-in, in stereo. */
    struct DrumHits
    {
        DrumHits()
        {
            // A new AudioBuffer holds undefined samples, and the loops below write only the
            // bursts. The fixed seed gives the same noise on every run.
            input.clear();
            juce::Random random (1234);

            for (auto start : starts)
            {
                for (int i = 0; i < rate / 10; ++i)
                {
                    // The envelope falls by a factor of e every 0.015 * 48000 = 720 samples. By
                    // the end of the 4800-sample burst it is down from 0.8 to about 0.001, so the
                    // cut is hardly a step.
                    const auto sample = 0.8f * std::exp (-(float) i / (0.015f * (float) rate)) * (2.0f * random.nextFloat() - 1.0f);
                    input.setSample (0, start + i, sample);
                    input.setSample (1, start + i, sample);
                }
            }
        }

        /** Checks that the output is finite, and that the rattle rises after each hit from
            firstHit on and dies down before the next. */
        void expectRattleAfterEachHit (const juce::AudioBuffer<float>& output, size_t firstHit = 0) const
        {
            // The mean of the two channels' RMS levels over the given stretch.
            const auto rms = [&output] (int start, int length)
            {
                return 0.5f * (output.getRMSLevel (0, start, length) + output.getRMSLevel (1, start, length));
            };

            float difference = 0.0f;

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < output.getNumSamples(); ++i)
                {
                    // This has to come before the jmax, which keeps its old value when compared
                    // with NaN and would let one pass unnoticed. A failure leaves only this
                    // method, not the calling test.
                    ASSERT_TRUE (std::isfinite (output.getSample (ch, i))) << "channel " << ch << ", sample " << i;
                    difference = juce::jmax (difference, std::abs (output.getSample (ch, i) - input.getSample (ch, i)));
                }
            }

            EXPECT_GT (difference, 0.01f) << "the output is the input";
            EXPECT_LT (rms (0, starts[0]), 1.0e-6f) << "sound before the first hit";

            for (auto hit = firstHit; hit < starts.size(); ++hit)
            {
                // The hits are 19200 samples apart. The first window covers the 2400 samples from
                // the hit on; the second starts 16800 samples after it and ends exactly where the
                // next hit begins.
                const auto start = starts[hit];
                const auto justAfter = rms (start, rate / 20);
                const auto beforeNextHit = rms (start + 7 * rate / 20, rate / 20);

                EXPECT_GT (justAfter, 1.0e-3f) << "no rattle after the hit at sample " << start;
                EXPECT_LT (beforeNextHit, justAfter) << "the rattle does not die down after the hit at sample " << start;
            }
        }

        static constexpr int rate = (int) JuceHost::sampleRate;
        // At 48 kHz these are samples 9600, 28800, 48000 and 67200. The input is 86400 long, so
        // the last hit has the same 19200 samples after it as the others; the windows in
        // expectRattleAfterEachHit rely on that.
        const std::array<int, 4> starts { rate / 5, 3 * rate / 5, rate, 7 * rate / 5 };
        juce::AudioBuffer<float> input { 2, 9 * rate / 5 };
    };

    void setWetOnly (juce::AudioPluginInstance& instance)
    {
        // Only the processed path, so that what comes out is the rattle alone.
        auto* wet = findParameter (instance, "Dry/Wet");
        // The assertion returns from this helper only, so the calling test goes on after a failure
        // here.
        ASSERT_NE (wet, nullptr);
        wet->setValueNotifyingHost (1.0f);
    }
}

TEST_P (HostedPlugin, RattleFollowsEachHit)
{
    auto instance = loadPrepared();
    ASSERT_NE (instance, nullptr);
    setWetOnly (*instance);

    const DrumHits hits;
    // process() overwrites its buffer, so it gets a copy and the input stays for the comparison.
    auto output = hits.input;
    process (*instance, output);
    hits.expectRattleAfterEachHit (output);
}

TEST_P (HostedPlugin, InputSamplesThatAreNotFiniteLeaveTheSoundIntact)
{
    auto instance = loadPrepared();
    ASSERT_NE (instance, nullptr);
    setWetOnly (*instance);

    // Another plug-in's fault in the first hit: the rest must sound as ever.
    DrumHits hits;
    // Sample 9700, well inside the first burst.
    const auto badAt = hits.starts[0] + 100;
    hits.input.setSample (0, badAt, std::numeric_limits<float>::quiet_NaN());
    hits.input.setSample (1, badAt, std::numeric_limits<float>::infinity());

    auto output = hits.input;
    process (*instance, output);

    // The checker measures the output against this input. An infinity left in it would make the
    // difference infinite and the "output is the input" check meaningless.
    hits.input.setSample (0, badAt, 0.0f);
    hits.input.setSample (1, badAt, 0.0f);
    // Starting from hit 1 leaves out the level checks of the damaged hit, but the test for finite
    // samples still covers the whole output, the bad position included.
    hits.expectRattleAfterEachHit (output, 1);
}

// Runs every TEST_P above once per format.
INSTANTIATE_TEST_SUITE_P (BuiltFormats, HostedPlugin, ::testing::Values (Format::vst3, Format::lv2), formatTestName);

//==============================================================================
// Opens the VST3's window on the desktop (a display is needed: the test suite
// runs under Xvfb), lets it draw, and closes it again before the plug-in goes.
TEST (HostedVst3Editor, OpensAtItsFixedSizeAndCloses)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    // Declared before the instance and the editor, so that even an early return from a failed
    // assertion destroys the editor first, then the plug-in, then the host.
    JuceHost host;
    juce::String error;
    auto instance = host.load (Format::vst3, error);
    ASSERT_NE (instance, nullptr) << error;
    prepareStereo (*instance);

    ASSERT_TRUE (instance->hasEditor());
    // The caller owns the editor that JUCE hands back, hence the unique_ptr.
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    // Window events and painting are handled on the message thread, which this test occupies, so
    // they happen only while the loop is run here.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    EXPECT_EQ (editor->getWidth(), 486);
    EXPECT_EQ (editor->getHeight(), 465);
    EXPECT_TRUE (editor->isOnDesktop());

    // The editor refers to its processor and must go first; its destructor also clears the
    // processor's active editor, which is checked below. The second run of the loop lets pending
    // window messages finish.
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
}

//==============================================================================
// At 96 kHz the built VST3 adds the rattle that the renderer adds at 48 kHz.
#if defined (ONDRAVELL_RENDER_PATH)
namespace
{
    /** Hits of a few damped tones with a gentle onset, every half second: the same sound
        sampled at any rate, with nothing near either rate's Nyquist frequency. */
    juce::AudioBuffer<float> tonalHits (double sampleRate, double seconds)
    {
        juce::AudioBuffer<float> hits (2, (int) (seconds * sampleRate));
        const struct { double hz, decaySeconds, level; } tones[] = { { 185.0, 0.030, 0.5 }, { 330.0, 0.020, 0.3 },
                                                                     { 1100.0, 0.010, 0.2 }, { 3300.0, 0.005, 0.1 } };

        for (int i = 0; i < hits.getNumSamples(); ++i)
        {
            // Time since the latest hit, worked out from the index rather than summed up, so both
            // rates sample the same curve: index 24000 at 48 kHz and 48000 at 96 kHz both give 0.
            const auto t = std::fmod ((double) i / sampleRate, 0.5);
            // Rises from 0 to 1 over the first millisecond and is squared below. Halfway, at 0.5
            // ms, it is about 0.707, which gives a gain of 0.5.
            const auto onset = std::sin (juce::MathConstants<double>::halfPi * juce::jmin (1.0, t / 0.001));
            auto sample = 0.0;

            for (const auto& tone : tones)
                sample += tone.level * std::sin (juce::MathConstants<double>::twoPi * tone.hz * t) * std::exp (-t / tone.decaySeconds);

            hits.setSample (0, i, (float) (sample * onset * onset));
            hits.setSample (1, i, (float) (sample * onset * onset));
        }

        return hits;
    }

    RattleComparison::Added firstChannel (const juce::AudioBuffer<float>& buffer, double sampleRate)
    {
        const auto* samples = buffer.getReadPointer (0);
        return { std::vector<float> (samples, samples + buffer.getNumSamples()), sampleRate };
    }
}

TEST (HostedVst3, AtTwiceTheRateItAddsTheRattleTheRendererAddsAtTheRateBelow)
{
    constexpr double baseRate = 48000.0, highRate = 96000.0, seconds = 2.0, tailSeconds = 0.5;

    // The renderer at 48 kHz, only what the chain adds (WET 1).
    const auto folder = juce::File::createTempFile ("rates");
    // createTempFile only picks an unused name, so the folder still has to be made.
    ASSERT_TRUE (folder.createDirectory());
    const auto input = folder.getChildFile ("hits.wav"), rendered = folder.getChildFile ("rattle.wav");

    {
        // The inner scope destroys the writer, which completes the file and closes it before the
        // renderer opens it.
        juce::WavAudioFormat wav;
        const auto hits = tonalHits (baseRate, seconds);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (input.createOutputStream().release(), baseRate, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (hits, 0, hits.getNumSamples());
    }

    juce::ChildProcess render;
    ASSERT_TRUE (render.start (juce::StringArray { ONDRAVELL_RENDER_PATH, "--quiet", "--set", "WET=1", "--seed", "1", "--bits", "32f",
                                                   "--tail", juce::String (tailSeconds), input.getFullPathName(), rendered.getFullPathName() }));
    // Reading to the end waits until the renderer has closed its output, and the text is kept for
    // the failure message.
    const auto renderOutput = render.readAllProcessOutput();
    ASSERT_EQ (render.getExitCode(), 0u) << renderOutput;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (rendered));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> reference ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&reference, 0, reference.getNumSamples(), 0, true, true);
    // The reader holds the file open, which on some platforms would stop the folder from being
    // deleted.
    reader.reset();
    folder.deleteRecursively();

    // The VST3, made as a host makes it, then prepared at 96 kHz.
    JuceHost host;
    juce::String error;
    auto instance = host.load (Format::vst3, error);
    ASSERT_NE (instance, nullptr) << error;

    // prepareStereo is not used here because it prepares at JuceHost::sampleRate, 48 kHz.
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    instance->setBusesLayout (stereo);
    instance->prepareToPlay (highRate, JuceHost::blockSize);
    setWetOnly (*instance);

    auto hosted = tonalHits (highRate, seconds + tailSeconds);
    // tonalHits starts a further hit at 2.0 s. Clearing the 48000 samples from index 192000 on
    // leaves half a second of silence, to match the renderer's --tail.
    hosted.clear ((int) (seconds * highRate), hosted.getNumSamples() - (int) (seconds * highRate));
    process (*instance, hosted);
    instance->releaseResources();

    RattleComparison::expectSameRattle (firstChannel (hosted, highRate), firstChannel (reference, baseRate));
}
#endif
