#include "support/BlockRunner.h"
#include "support/ConvolverSignals.h"
#include "support/UniformConvolver.h"
#include "support/DrumHits.h"
#include "support/MessageLoop.h"
#include "support/NonFinite.h"
#include "plugin/PluginProcessor.h"
#include "plugin/editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

/*  What hosts do on several threads at once. This program is the one the
    ThreadSanitizer build compiles and runs whole (scripts/sanitize.sh tsan), so
    every test here runs threads of its own, and nothing else belongs here.
*/
namespace
{
    // The hits these tests were tuned on: one every 5000 samples, decaying over 800.
    juce::AudioBuffer<float> busyDrumHits (int numChannels, int numSamples)
    {
        return drumHits (numChannels, numSamples, 5000, 800.0f);
    }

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
    ASSERT_TRUE (prepareAsHost (processor, 2, 44100.0, 256));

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
        const auto source = busyDrumHits (2, 44100);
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
/* Hosts load a session's instances in parallel. Every instance built and run on a
   crowded set of threads must sound exactly like one built alone: a convolver whose
   FFT set-up raced with another's would not. */
TEST (ManyInstances, TwoHundredBuiltAndRunOnSeveralThreadsAtOnce)
{
    constexpr int numThreads = 4, instancesPerThread = 50, numSamples = 4096, blockSize = 512;
    const auto input = busyDrumHits (2, numSamples);

    const auto render = [&input] (OndravellAudioProcessor& processor)
    {
        EXPECT_TRUE (prepareAsHost (processor, 2, 44100.0, blockSize));
        processor.wetParam->setValue (1.0f);
        processor.setNoiseSeed (99);

        auto output = input;
        processInBlocks (processor, output, blockSize);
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

//==============================================================================
/* Hosts build their instances' convolvers on several threads at once, on FFTW's
   process-wide planner: plans made and destroyed side by side must all work. */
namespace
{
    using namespace ConvolverSignals;
    using Layout = ConvolverLayout;
}

TEST (ConvolverThreads, ConcurrentConstructionGivesWorkingConvolvers)
{
    constexpr int numThreads = 8, perThread = 4;
    std::vector<std::vector<LayoutConvolver>> convolvers (numThreads);
    std::vector<int> initialised (numThreads, 0);
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back ([&, t]
        {
            for (int i = 0; i < perThread; ++i)
            {
                const auto layout = (t + i) % 2 == 0 ? Layout::nonUniform : Layout::uniform;

                // One short-lived instance as well, so that plans are destroyed while
                // other threads create theirs.
                LayoutConvolver scratch (layout);
                scratch.init (1024, getResponse().data(), 3000);

                convolvers[(size_t) t].emplace_back (layout);

                if (convolvers[(size_t) t].back().init (pluginBlockSize, getResponse().data(), getResponse().size()))
                    ++initialised[(size_t) t];
            }
        });
    }

    for (auto& thread : threads)
        thread.join();

    for (int t = 0; t < numThreads; ++t)
    {
        EXPECT_EQ (initialised[(size_t) t], perThread);

        for (auto& convolver : convolvers[(size_t) t])
            EXPECT_LT (relativeError (runInCalls (convolver, getInput(), { 512 })), 1.0e-6);
    }
}
