#include "ProcessorFixture.h"
#include "parameters/NumberText.h"
#include "editor/PluginEditor.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace juce
{
    // The message loop step that JUCE's own Linux plug-in wrappers run when the host
    // drives their message thread; the public runDispatchLoopUntil is compiled out
    // in plug-in builds.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    /** Runs the message loop on the calling thread, which must be the message thread. */
    void pumpMessages (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

        while (juce::Time::getMillisecondCounterHiRes() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    /** Decaying noise bursts, the same on every channel, peaking near 0.8. */
    juce::AudioBuffer<float> drumHits (int numChannels, int numSamples, int hitSpacing = 5000)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        juce::Random random (42);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto sample = (random.nextFloat() * 2.0f - 1.0f) * 0.8f * std::exp (-(float) (i % hitSpacing) / 800.0f);

            for (int channel = 0; channel < numChannels; ++channel)
                buffer.setSample (channel, i, sample);
        }

        return buffer;
    }

    void prepare (OndravellAudioProcessor& processor, int numChannels, double sampleRate, int blockSize)
    {
        const auto layout = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        ASSERT_TRUE (processor.setBusesLayout ({ { layout }, { layout } }));
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    /** What a block did to the output, gathered over a whole run. */
    struct OutputSummary
    {
        void add (const juce::AudioBuffer<float>& block)
        {
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
            {
                for (int i = 0; i < block.getNumSamples(); ++i)
                {
                    const auto sample = block.getSample (channel, i);

                    if (std::isfinite (sample))
                        peak = juce::jmax (peak, std::abs (sample));
                    else
                        ++nonFinite;
                }
            }
        }

        long nonFinite = 0;
        float peak = 0.0f;
    };

    /** Feeds the processor blocks of the given sizes, cut from a looping drum signal. */
    OutputSummary processBlocks (OndravellAudioProcessor& processor, int numChannels, std::initializer_list<int> blockSizes, int repeats = 3)
    {
        static const auto source = drumHits (3, 20000);
        OutputSummary summary;
        juce::MidiBuffer midi;
        int position = 0;

        for (int r = 0; r < repeats; ++r)
        {
            for (auto blockSize : blockSizes)
            {
                juce::AudioBuffer<float> block (numChannels, blockSize);

                for (int i = 0; i < blockSize; ++i, position = (position + 1) % source.getNumSamples())
                    for (int channel = 0; channel < numChannels; ++channel)
                        block.setSample (channel, i, source.getSample (channel, position));

                processor.processBlock (block, midi);
                summary.add (block);
            }
        }

        return summary;
    }

    /** Every parameter at the end of its range that stresses the chain most. */
    void setExtremeValues (OndravellAudioProcessor& processor)
    {
        for (auto* parameter : { processor.lpPreParam, processor.lpPostParam, processor.hpPostParam })
            parameter->setValue (1.0f);

        for (auto* parameter : { processor.roomSizeParam, processor.mixParam, processor.widthParam, processor.wetParam })
            parameter->setValue (1.0f);

        processor.dampingParam->setValue (0.0f);
        processor.attackParam->setValue (0.0f);
        processor.releaseParam->setValue (0.0f);
    }

    // Far above what the chain gives for input peaking at 0.8 (about 1 with every
    // stage at its extreme), far below what an unstable filter reaches in a few
    // thousand samples.
    constexpr float outputBound = 8.0f;

    /** Normalised values as hosts send them, hostile ones included. */
    float hostileValue (juce::Random& random)
    {
        switch (random.nextInt (8))
        {
            case 0:  return notANumber;
            case 1:  return infinity;
            case 2:  return -infinity;
            case 3:  return random.nextBool() ? 1.0e30f : -1.0e30f;
            case 4:  return random.nextFloat() * 20.0f - 10.0f;
            default: return random.nextFloat();
        }
    }

    bool sameValue (float a, float b)
    {
        return (std::isnan (a) && std::isnan (b)) || a == b;
    }

    bool sameValue (double a, double b)
    {
        return (std::isnan (a) && std::isnan (b)) || a == b;
    }

    /** Resident memory of this process, from /proc/self/statm. */
    size_t residentBytes()
    {
        std::ifstream statm ("/proc/self/statm");
        size_t totalPages = 0, residentPages = 0;
        statm >> totalPages >> residentPages;
        return residentPages * (size_t) sysconf (_SC_PAGESIZE);
    }

    constexpr bool isSanitizedBuild =
       #if defined (ONDRAVELL_SANITIZED)
        true;
       #else
        false;
       #endif
}

//==============================================================================
/* A host at its most hostile: its audio thread processes without pause while two
   automation threads throw any normalised value at the parameters, a third thread
   saves and restores state (corrupt state included), and the message thread opens,
   polls and closes the editor. Afterwards, with an editor still open and polling,
   every parameter must hold exactly the last value its automation wrote. */
TEST (HostThreads, AutomationStateAndEditorsWhileAudioRuns)
{
    OndravellAudioProcessor processor;
    prepare (processor, 2, 44100.0, 256);

    struct CountingHost  : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override   { ++notifications; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override  {}
        std::atomic<long> notifications { 0 };
    } host;

    processor.addListener (&host);
    auto& parameters = processor.getParameters();
    const auto numParameters = parameters.size();

    std::atomic<bool> stopAudio { false }, stopChaos { false }, writeFinalValues { false };
    std::atomic<int> writersDone { 0 };
    std::atomic<long> blocksProcessed { 0 }, nonFiniteSamples { 0 }, restores { 0 };

    std::thread audioThread ([&]
    {
        const auto source = drumHits (2, 44100);
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        int position = 0;

        while (! stopAudio)
        {
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, source, channel, position, 256);

            position = (position + 256) % (source.getNumSamples() - 256);
            processor.processBlock (block, midi);

            OutputSummary summary;
            summary.add (block);
            nonFiniteSamples += summary.nonFinite;
            ++blocksProcessed;
        }
    });

    // Each automation thread owns every other parameter, so that "the last value
    // written" is well defined for each of them.
    constexpr int numWriters = 2;
    std::vector<float> lastWritten ((size_t) numParameters, 0.0f);
    std::vector<std::thread> writers;

    for (int w = 0; w < numWriters; ++w)
    {
        writers.emplace_back ([&, w]
        {
            juce::Random random (100 + w);

            const auto writeEachOwnedParameter = [&]
            {
                for (int index = w; index < numParameters; index += numWriters)
                {
                    const auto value = hostileValue (random);
                    parameters[index]->setValueNotifyingHost (value);
                    lastWritten[(size_t) index] = value;
                }
            };

            while (! stopChaos)
            {
                writeEachOwnedParameter();
                std::this_thread::yield();
            }

            while (! writeFinalValues)
                std::this_thread::yield();

            for (int round = 0; round < 200; ++round)
                writeEachOwnedParameter();

            ++writersDone;
        });
    }

    std::thread stateThread ([&]
    {
        juce::Random random (7);
        juce::MemoryBlock saved;

        while (! stopChaos)
        {
            processor.getStateInformation (saved);
            auto blob = saved;

            switch (random.nextInt (3))
            {
                case 0:  break;
                case 1:  blob.setSize ((size_t) random.nextInt ((int) blob.getSize())); break;
                default: blob[(size_t) random.nextInt ((int) blob.getSize())] = (char) random.nextInt (256); break;
            }

            processor.setStateInformation (blob.getData(), (int) blob.getSize());
            ++restores;
        }
    });

    // This thread is the message thread (JUCE was initialised on it).
    const auto openEditor = [&processor]
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

        if (editor != nullptr)
        {
            editor->addToDesktop (0, nullptr);
            editor->setVisible (true);
        }

        return editor;
    };

    int editorsOpened = 0;
    const auto chaosEnd = juce::Time::getMillisecondCounterHiRes() + 1500.0;

    while (juce::Time::getMillisecondCounterHiRes() < chaosEnd || editorsOpened < 4)
    {
        auto editor = openEditor();
        EXPECT_NE (editor, nullptr);
        pumpMessages (120 + 40 * (editorsOpened % 3));   // past at least one 100 ms poll
        editor = nullptr;
        ++editorsOpened;
    }

    stopChaos = true;
    stateThread.join();

    auto editor = openEditor();
    pumpMessages (150);
    writeFinalValues = true;

    while (writersDone < numWriters)
        pumpMessages (5);

    for (auto& writer : writers)
        writer.join();

    // Several polls of the open editor see the final values; none may write them back.
    pumpMessages (350);

    OndravellAudioProcessor reference;

    for (int index = 0; index < numParameters; ++index)
    {
        auto* written = parameters[index];
        auto* expected = reference.getParameters()[index];
        expected->setValue (lastWritten[(size_t) index]);

        EXPECT_TRUE (sameValue (written->getValue(), expected->getValue()))
            << written->getName (100) << ": last written " << lastWritten[(size_t) index]
            << ", reads " << written->getValue() << " instead of " << expected->getValue();

        if (auto* linear = dynamic_cast<CustomAudioParameterFloat*> (written))
        {
            EXPECT_TRUE (sameValue (linear->value.get(), dynamic_cast<CustomAudioParameterFloat*> (expected)->value.get())) << linear->id;
        }

        if (auto* logarithmic = dynamic_cast<CustomAudioParameterDoubleLog*> (written))
        {
            EXPECT_TRUE (sameValue (logarithmic->value.get(), dynamic_cast<CustomAudioParameterDoubleLog*> (expected)->value.get())) << logarithmic->id;
        }
    }

    editor = nullptr;
    stopAudio = true;
    audioThread.join();
    processor.removeListener (&host);

    EXPECT_EQ (nonFiniteSamples, 0);
    EXPECT_GT (blocksProcessed, 100);
    EXPECT_GT (restores, 10);
    EXPECT_GT (host.notifications, 1000);
}

//==============================================================================
TEST (OddHosts, EveryRateBlockSizeAndLayoutStaysFiniteAndBounded)
{
    // Blocks of 4096 and 8192 samples are larger than the 512 given to prepareToPlay.
    for (auto sampleRate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 })
    {
        for (auto numChannels : { 1, 2 })
        {
            for (auto extremes : { false, true })
            {
                SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (numChannels) + " channels"
                              + (extremes ? ", extreme values" : ", initial values"));

                OndravellAudioProcessor processor;
                prepare (processor, numChannels, sampleRate, 512);

                if (extremes)
                    setExtremeValues (processor);

                const auto summary = processBlocks (processor, numChannels, { 0, 1, 2, 3, 17, 4096, 8192 });
                EXPECT_EQ (summary.nonFinite, 0);
                EXPECT_LT (summary.peak, outputBound);
                EXPECT_GT (summary.peak, 0.01f);
            }
        }
    }
}

TEST (OddHosts, PreparedAgainAtOtherRatesAndAfterRelease)
{
    for (auto numChannels : { 1, 2 })
    {
        OndravellAudioProcessor processor;
        setExtremeValues (processor);

        struct Step { double sampleRate; int blockSize; bool releaseFirst; };
        for (auto step : { Step { 44100.0, 512, false }, Step { 44100.0, 512, false }, Step { 96000.0, 64, false },
                           Step { 8000.0, 8192, true }, Step { 384000.0, 32, true }, Step { 22050.0, 1024, false } })
        {
            SCOPED_TRACE (juce::String (step.sampleRate) + " Hz, " + juce::String (numChannels) + " channels");

            if (step.releaseFirst)
            {
                processor.releaseResources();

                // Some hosts keep calling for a while after the release.
                EXPECT_EQ (processBlocks (processor, numChannels, { step.blockSize }, 2).nonFinite, 0);
            }

            prepare (processor, numChannels, step.sampleRate, step.blockSize);
            processor.releaseParam->setValueNotifyingHost (0.5f);   // brings the envelope to the new rate

            // A tenth of a second: the reverb, cleared by prepareToPlay and fully wet here,
            // stays silent for its longest delay line.
            const auto repeats = juce::jmax (3, (int) (0.1 * step.sampleRate) / (step.blockSize * 7 / 2));
            const auto summary = processBlocks (processor, numChannels, { step.blockSize, step.blockSize / 2 + 1, 2 * step.blockSize }, repeats);
            EXPECT_EQ (summary.nonFinite, 0);
            EXPECT_LT (summary.peak, outputBound);
            EXPECT_GT (summary.peak, 0.01f);
        }
    }
}

TEST (OddHosts, UnusableSampleRatesLeaveTheChainFinite)
{
    for (auto badRate : { 0.0, -44100.0, (double) notANumber, (double) infinity, 1.0e12 })
    {
        for (auto preparedBefore : { false, true })
        {
            SCOPED_TRACE (juce::String (badRate) + (preparedBefore ? " after a good prepare" : ""));

            OndravellAudioProcessor processor;

            if (preparedBefore)
            {
                prepare (processor, 2, 48000.0, 256);
                processBlocks (processor, 2, { 256 }, 1);
            }

            prepare (processor, 2, badRate, 256);
            processor.lpPostParam->setValueNotifyingHost (0.9f);   // forces a coefficient update at that rate

            const auto summary = processBlocks (processor, 2, { 256, 100, 512 });
            EXPECT_EQ (summary.nonFinite, 0);
            EXPECT_LT (summary.peak, outputBound);
        }
    }
}

TEST (OddHosts, BuffersWithOtherChannelCountsThanTheLayout)
{
    struct Case { int layoutChannels, bufferChannels; };
    for (auto c : { Case { 2, 0 }, Case { 2, 1 }, Case { 2, 3 }, Case { 1, 0 }, Case { 1, 2 }, Case { 1, 3 } })
    {
        SCOPED_TRACE (juce::String (c.layoutChannels) + "-channel layout, " + juce::String (c.bufferChannels) + "-channel buffers");

        OndravellAudioProcessor processor;
        prepare (processor, c.layoutChannels, 44100.0, 512);
        setExtremeValues (processor);

        const auto summary = processBlocks (processor, c.bufferChannels, { 512, 1, 700 });
        EXPECT_EQ (summary.nonFinite, 0);
        EXPECT_LT (summary.peak, outputBound);
    }
}

//==============================================================================
/* Corrupt projects reach JUCE's XML parser through setStateInformation. Texts like
   these, all malformed, make it read past its buffer, loop forever or build invalid
   strings; they are refused like any other unreadable state, and nothing changes. */
TEST (HostileState, TextTheXmlParserMishandlesIsRefused)
{
    const char* const texts[] = {
        "<ONDRAVELL MIX=\"0.5\"><c>&#x",                         // a reference cut off at the end of the data
        "<ONDRAVELL MIX=\"0.5\"><?pi?>text</ONDRAVELL>",         // an instruction inside the element, then text
        "<ONDRAVELL MIX=\"0.5\"/>\xc1\x81",                       // an overlong UTF-8 form
        "<ONDRAVELL MIX=\"0.5\">\xf0",                            // a lead byte without its continuation bytes
        "<ONDRAVELL MIX=\"0.5\"/>\xed\xa0\x80",                   // a surrogate
        "<ONDRAVELL MIX=\"0.5\">&<c>&#x;</ONDRAVELL>",            // an unknown name that the parser parses again
        "<!DOCTYPE d [<!ENTITY e \"<c>&#x\">]><ONDRAVELL MIX=\"0.5\">&e;</ONDRAVELL>",
        "<ONDRAVELL MIX=\"0.5\">&#xD800;</ONDRAVELL>",           // a reference to no character
    };

    for (const auto* text : texts)
    {
        SCOPED_TRACE (juce::String (juce::CharPointer_UTF8 (text)).quoted());

        OndravellAudioProcessor processor;
        HostNotificationCounter host;
        processor.addListener (&host);
        processor.parametersChanged = false;

        const auto blob = blobFromText (juce::String::fromUTF8 (text, (int) std::strlen (text)));
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

        EXPECT_FALSE (processor.parametersChanged);
        EXPECT_EQ (host.calls, 0);
        EXPECT_FLOAT_EQ (processor.mixParam->value.get(), 0.1f);
        processor.removeListener (&host);
    }
}

TEST (HostileState, WellFormedTextAroundTheElementIsStillAccepted)
{
    // A declaration, a comment, children, text, references and non-ASCII text are not
    // ours, but they are XML, and the element's attributes count.
    const auto text = juce::String::fromUTF8 ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved -->"
                                              "<ondravell MIX=\"0.5\"><child a=\"1\"/>caf\xc3\xa9 &amp; &#x41;</ondravell>");
    OndravellAudioProcessor processor;
    processor.parametersChanged = false;

    const auto blob = blobFromText (text);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_TRUE (processor.parametersChanged);
    EXPECT_FLOAT_EQ (processor.mixParam->value.get(), 0.5f);
}

/* Hosts may automate a linear parameter to NaN, which the parameter keeps. The
   editor's poll must not hand it to a knob, whose film strip frame would be
   computed from it (and whose every later poll would repaint it). */
TEST (HostileState, EditorKnobsIgnoreANaNParameter)
{
    OndravellAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* ours = dynamic_cast<OndravellAudioProcessorEditor*> (editor.get());
    ASSERT_NE (ours, nullptr);

    ours->timerCallback();

    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (notANumber);

    ours->timerCallback();
    editor->createComponentSnapshot (editor->getLocalBounds());

    int numKnobs = 0;

    for (auto* child : editor->getChildren())
    {
        if (auto* knob = dynamic_cast<juce::Slider*> (child))
        {
            EXPECT_TRUE (std::isfinite (knob->getValue())) << knob->getName();
            ++numKnobs;
        }
    }

    EXPECT_EQ (numKnobs, OndravellAudioProcessorEditor::numKnobs);
}

/* JUCE's number parser overflows an int on an exponent of ten or more digits, which
   hosts' text entry and saved states can hand over. */
TEST (HostileText, NumbersReadAsJuceReadsThemWithoutItsOverflow)
{
    for (auto text : { "0", "-12.5 dB", "  3e2", "1e38", "1e400", "-1e-400", "0x10", "abc", "", "+7", "nan", "-inf",
                       "99999999999999999999", "1e000000000000000003", "1e999999999", "2.5E-0000000000000000000001" })
        EXPECT_TRUE (sameValue (NumberText::readDouble (text), juce::String (text).getDoubleValue())) << text;

    struct Case { const char* text; double expected; };
    for (auto c : { Case { "1e99999999999", (double) infinity }, Case { "-1e99999999999", (double) -infinity },
                    Case { "1e-99999999999", 0.0 }, Case { "5e+12345678901234567890 Hz", (double) infinity } })
        EXPECT_EQ (NumberText::readDouble (c.text), c.expected) << c.text;

    OndravellAudioProcessor processor;
    // JUCE's parser reads the overlong UTF-8 form C1 85 as an "E".
    const auto overlongExponent = juce::String::fromUTF8 ("2\xc1\x85" "12345678901", 14);
    EXPECT_EQ (NumberText::readDouble (overlongExponent), (double) infinity);

    EXPECT_EQ (processor.lpPreParam->getValueForText ("1e99999999999"), 1.0f);
    EXPECT_EQ (processor.lpPreParam->getValueForText ("1e-99999999999"), 0.0f);

    const auto blob = blobFromText ("<ONDRAVELL LP_PRE=\"1e99999999999\" GAIN=\"-1e99999999999\"/>");
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (processor.lpPreParam->value.get(), 20000.0);
    EXPECT_EQ (processor.gainParam->value.get(), -infinity);
}

//==============================================================================
/* Hosts load a session's instances in parallel. Every instance built and run on a
   crowded set of threads must sound exactly like one built alone: a convolver whose
   FFT set-up raced with another's would not. */
TEST (ManyInstances, TwoHundredBuiltAndRunOnSeveralThreadsAtOnce)
{
    constexpr int numThreads = 4, instancesPerThread = 50, numSamples = 4096, blockSize = 512;
    const auto input = drumHits (2, numSamples);

    const auto render = [&input] (OndravellAudioProcessor& processor)
    {
        prepare (processor, 2, 44100.0, blockSize);
        processor.wetParam->setValue (1.0f);
        processor.setNoiseSeed (99);

        auto output = input;
        juce::MidiBuffer midi;

        for (int start = 0; start < numSamples; start += blockSize)
        {
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, blockSize);
            processor.processBlock (block, midi);
        }

        return output;
    };

    OndravellAudioProcessor alone;
    const auto expected = render (alone);
    ASSERT_GT (expected.getMagnitude (0, 0, numSamples), 0.01f);

    std::vector<std::unique_ptr<OndravellAudioProcessor>> instances ((size_t) (numThreads * instancesPerThread));
    std::vector<juce::AudioBuffer<float>> outputs (instances.size());
    std::atomic<int> threadsReady { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back ([&, t]
        {
            ++threadsReady;

            while (threadsReady < numThreads)
                std::this_thread::yield();

            for (int i = t * instancesPerThread; i < (t + 1) * instancesPerThread; ++i)
            {
                instances[(size_t) i] = std::make_unique<OndravellAudioProcessor>();
                outputs[(size_t) i] = render (*instances[(size_t) i]);
            }
        });
    }

    for (auto& thread : threads)
        thread.join();

    for (size_t i = 0; i < outputs.size(); ++i)
    {
        ASSERT_EQ (outputs[i].getNumSamples(), numSamples);

        for (int channel = 0; channel < 2; ++channel)
            for (int s = 0; s < numSamples; ++s)
                ASSERT_NEAR (outputs[i].getSample (channel, s), expected.getSample (channel, s), 1.0e-6f)
                    << "instance " << i << ", channel " << channel << ", sample " << s;
    }
}

/* A host that scans plug-ins or rebuilds a session creates and destroys instances
   over and over. In plain builds resident memory must not grow with the count; in
   sanitizer builds LeakSanitizer checks the same loop for leaks at exit instead. */
TEST (ManyInstances, AThousandCreatedAndDestroyedWithoutGrowth)
{
    const auto createRunAndDestroy = []
    {
        auto processor = std::make_unique<OndravellAudioProcessor>();
        prepare (*processor, 2, 48000.0, 512);
        processBlocks (*processor, 2, { 512 }, 1);

        juce::MemoryBlock state;
        processor->getStateInformation (state);
        processor->setStateInformation (state.getData(), (int) state.getSize());
    };

    for (int i = 0; i < 100; ++i)
        createRunAndDestroy();

    const auto before = residentBytes();

    for (int i = 100; i < 1000; ++i)
        createRunAndDestroy();

    const auto after = residentBytes();

    if (isSanitizedBuild)
        GTEST_SKIP() << "the sanitizer's allocator holds on to freed memory; leaks are left to LeakSanitizer";

    // An instance holds well over 100 kB (impulse response, convolver, reverb): losing
    // even a fifth of that per instance would exceed this bound 900 times over.
    constexpr size_t allowedGrowth = 16 * 1024 * 1024;
    EXPECT_LT (after, before + allowedGrowth) << "grew by " << (after - before) / 1024 << " kB over 900 instances";
}
