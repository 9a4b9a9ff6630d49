/*
    The built VST 2 and VST3 plug-ins loaded into one host process, where they
    share one FFTW library with each other and with any other FFTW user: threads
    create and destroy instances of both formats at the same time while two more
    threads plan transforms of their own, and every instance that is kept must
    then process audio properly.

    Each format gets one creating thread: JUCE's wrappers do not support
    creating instances of one binary on several threads at once (their
    initialiser count is a plain integer), and hosts create each plug-in's
    instances on one thread. What runs in parallel is what a host does run in
    parallel: different binaries, and other plug-ins.
*/

#include "BuiltVst2Plugin.h"

// The same settings under which JUCE compiles the SDK sources this executable links.
#undef DEVELOPMENT
#define DEVELOPMENT 0

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/vstspeaker.h>
#include <public.sdk/source/common/memorystream.h>

#include "BuiltVst3Plugin.h"
#include "support/DrumHits.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512, numBlocks = 24;

    /** Drum-like stereo input, the same for every instance, as the formats take it:
        one vector of samples for each channel. */
    std::vector<std::vector<float>> drumHitChannels()
    {
        const auto hits = drumHits (2, blockSize * numBlocks, 6000, 800.0f);
        std::vector<std::vector<float>> channels;

        for (int channel = 0; channel < hits.getNumChannels(); ++channel)
            channels.emplace_back (hits.getReadPointer (channel), hits.getReadPointer (channel) + hits.getNumSamples());

        return channels;
    }

    /** What an instance made of the input: finite throughout, and its level. */
    struct Result
    {
        bool finite = true;
        double rms = 0.0;
    };

    Result measure (const std::vector<std::vector<float>>& output)
    {
        Result result;
        double sum = 0.0;
        size_t count = 0;

        for (const auto& channel : output)
        {
            for (auto sample : channel)
            {
                result.finite = result.finite && std::isfinite (sample);
                sum += (double) sample * sample;
                ++count;
            }
        }

        result.rms = std::sqrt (sum / (double) count);
        return result;
    }

    // The state that turns the dry signal off: what remains comes through the
    // convolver, the envelope and the noise.
    std::string wetOnlyState()    { return BuiltPlugins::frameState ("<ONDRAVELL WET=\"1\"/>"); }

    //==============================================================================
    namespace Vst2
    {
        VstIntPtr host (AEffect*, int opcode, int, VstIntPtr, void*, float)
        {
            return opcode == audioMasterVersion ? 2400 : 0;
        }

        AEffect* create()
        {
            auto* effect = BuiltPlugins::vst2EntryPoint() (host);

            if (effect != nullptr)
                effect->dispatcher (effect, effOpen, 0, 0, nullptr, 0.0f);

            return effect;
        }

        void destroy (AEffect* effect)
        {
            effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
        }

        Result process (AEffect* effect, const std::vector<std::vector<float>>& input)
        {
            auto state = wetOnlyState();
            effect->dispatcher (effect, effSetChunk, 0, (VstIntPtr) state.size(), state.data(), 0.0f);
            effect->dispatcher (effect, effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
            effect->dispatcher (effect, effSetBlockSize, 0, blockSize, nullptr, 0.0f);
            effect->dispatcher (effect, effMainsChanged, 0, 1, nullptr, 0.0f);

            auto output = input;

            for (int block = 0; block < numBlocks; ++block)
            {
                float* channels[] = { output[0].data() + block * blockSize, output[1].data() + block * blockSize };
                effect->processReplacing (effect, channels, channels, blockSize);
            }

            effect->dispatcher (effect, effMainsChanged, 0, 0, nullptr, 0.0f);
            return measure (output);
        }
    }

    //==============================================================================
    namespace Vst3
    {
        bool findComponentClass (TUID classId)
        {
            auto* factory = BuiltPlugins::vst3Factory();

            for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
            {
                PClassInfo info {};

                if (factory->getClassInfo (i, &info) == kResultOk && std::string (info.category) == kVstAudioEffectClass)
                {
                    std::copy (std::begin (info.cid), std::end (info.cid), classId);
                    return true;
                }
            }

            return false;
        }

        Vst::IComponent* create (const TUID classId)
        {
            Vst::IComponent* component = nullptr;

            if (BuiltPlugins::vst3Factory()->createInstance (classId, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) != kResultOk)
                return nullptr;

            component->initialize (nullptr);
            return component;
        }

        void destroy (Vst::IComponent* component)
        {
            component->terminate();
            component->release();
        }

        Result process (Vst::IComponent* component, const std::vector<std::vector<float>>& input)
        {
            Vst::IAudioProcessor* processor = nullptr;

            if (component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) != kResultOk)
                return { false, 0.0 };

            const auto state = wetOnlyState();
            auto stream = owned (new MemoryStream());
            int32 written = 0;
            stream->write (const_cast<char*> (state.data()), (int32) state.size(), &written);
            stream->seek (0, IBStream::kIBSeekSet, nullptr);
            component->setState (stream);

            Vst::SpeakerArrangement stereo[] = { Vst::SpeakerArr::kStereo };
            processor->setBusArrangements (stereo, 1, stereo, 1);

            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
            processor->setupProcessing (setup);
            component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
            component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
            component->setActive (true);
            processor->setProcessing (true);

            auto output = input;

            for (int block = 0; block < numBlocks; ++block)
            {
                const auto offset = (size_t) (block * blockSize);
                float* ins[]  = { const_cast<float*> (input[0].data() + offset), const_cast<float*> (input[1].data() + offset) };
                float* outs[] = { output[0].data() + offset, output[1].data() + offset };

                Vst::AudioBusBuffers inBus {}, outBus {};
                inBus.numChannels = outBus.numChannels = 2;
                inBus.channelBuffers32 = ins;
                outBus.channelBuffers32 = outs;

                Vst::ProcessData data {};
                data.processMode = Vst::kRealtime;
                data.symbolicSampleSize = Vst::kSample32;
                data.numSamples = blockSize;
                data.numInputs = data.numOutputs = 1;
                data.inputs = &inBus;
                data.outputs = &outBus;
                processor->process (data);
            }

            processor->setProcessing (false);
            component->setActive (false);
            processor->release();
            return measure (output);
        }
    }

    //==============================================================================
    /** Another FFTW user in the same host: plans and destroys transforms of the
        convolver's size and others as fast as it can, on the library's shared planner. */
    void planTransformsUntil (const std::atomic<bool>& stop, std::atomic<int>& failures)
    {
        constexpr int sizes[] = { 4096, 1024, 8192, 2048, 512, 4096, 3000 };
        auto* time = static_cast<float*> (fftwf_malloc (8192 * sizeof (float)));
        auto* spectrum = static_cast<fftwf_complex*> (fftwf_malloc ((8192 / 2 + 1) * sizeof (fftwf_complex)));

        for (size_t i = 0; ! stop; ++i)
        {
            const auto size = sizes[i % std::size (sizes)];
            auto forward = fftwf_plan_dft_r2c_1d (size, time, spectrum, FFTW_ESTIMATE);
            auto inverse = fftwf_plan_dft_c2r_1d (size, spectrum, time, FFTW_ESTIMATE);

            if (forward == nullptr || inverse == nullptr)
                ++failures;

            fftwf_destroy_plan (forward);
            fftwf_destroy_plan (inverse);
        }

        fftwf_free (spectrum);
        fftwf_free (time);
    }
}

//==============================================================================
TEST (SharedFftw, BothFormatsMakeWorkingInstancesWhileOthersPlanOnOtherThreads)
{
    ASSERT_NE (BuiltPlugins::vst2EntryPoint(), nullptr) << "cannot load " << BuiltPlugins::vst2Plugin();
    ASSERT_NE (BuiltPlugins::vst3Factory(), nullptr) << "cannot load " << BuiltPlugins::vst3Binary();

    TUID componentClass {};
    ASSERT_TRUE (Vst3::findComponentClass (componentClass));

    const auto input = drumHitChannels();

    // One instance of each made alone: the level every other instance must reach.
    // Making them first also has the plug-in set up FFTW before the other user plans.
    auto* referenceEffect = Vst2::create();
    auto* referenceComponent = Vst3::create (componentClass);
    ASSERT_NE (referenceEffect, nullptr);
    ASSERT_NE (referenceComponent, nullptr);

    constexpr int instancesPerFormat = 12;
    std::vector<AEffect*> effects;
    std::vector<Vst::IComponent*> components;
    std::atomic<bool> stopPlanning { false };
    std::atomic<int> planningFailures { 0 };

    {
        std::vector<std::thread> planners;

        for (int i = 0; i < 2; ++i)
            planners.emplace_back (planTransformsUntil, std::cref (stopPlanning), std::ref (planningFailures));

        // Every round also destroys an instance made just before, so that plans are
        // destroyed while other threads make theirs.
        std::thread vst2Maker ([&]
        {
            for (int i = 0; i < instancesPerFormat; ++i)
            {
                if (auto* scratch = Vst2::create())
                    Vst2::destroy (scratch);

                effects.push_back (Vst2::create());
            }
        });

        std::thread vst3Maker ([&]
        {
            for (int i = 0; i < instancesPerFormat; ++i)
            {
                if (auto* scratch = Vst3::create (componentClass))
                    Vst3::destroy (scratch);

                components.push_back (Vst3::create (componentClass));
            }
        });

        vst2Maker.join();
        vst3Maker.join();
        stopPlanning = true;

        for (auto& planner : planners)
            planner.join();
    }

    EXPECT_EQ (planningFailures.load(), 0);

    const auto reference2 = Vst2::process (referenceEffect, input);
    const auto reference3 = Vst3::process (referenceComponent, input);
    ASSERT_TRUE (reference2.finite && reference3.finite);
    ASSERT_GT (reference2.rms, 1.0e-3) << "the wet path of an instance made alone is silent";
    ASSERT_GT (reference3.rms, 1.0e-3) << "the wet path of an instance made alone is silent";

    // The noise differs from instance to instance, its level hardly does (a few per
    // cent over this input): a broken transform gives silence, garbage or
    // non-finite samples.
    const auto expectLike = [] (const Result& result, const Result& reference, const std::string& what)
    {
        EXPECT_TRUE (result.finite) << what;
        EXPECT_GT (result.rms, reference.rms * 0.8) << what;
        EXPECT_LT (result.rms, reference.rms * 1.25) << what;
    };

    for (size_t i = 0; i < effects.size(); ++i)
    {
        ASSERT_NE (effects[i], nullptr) << "VST 2 instance " << i;
        expectLike (Vst2::process (effects[i], input), reference2, "VST 2 instance " + std::to_string (i));
        Vst2::destroy (effects[i]);
    }

    for (size_t i = 0; i < components.size(); ++i)
    {
        ASSERT_NE (components[i], nullptr) << "VST3 instance " << i;
        expectLike (Vst3::process (components[i], input), reference3, "VST3 instance " + std::to_string (i));
        Vst3::destroy (components[i]);
    }

    Vst2::destroy (referenceEffect);
    Vst3::destroy (referenceComponent);
}
