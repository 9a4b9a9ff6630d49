#include "plugin/PluginProcessor.h"
#include "engine/KernelTable.h"
#include "support/OriginalFreeverbReverb.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
    void setTimePerSample (benchmark::State& state, int blockSize)
    {
        state.SetItemsProcessed (state.iterations() * blockSize);
        // The rate flag multiplies the value by the iteration count and divides it by the elapsed
        // time, and the inversion turns samples per second into seconds per sample. A 64-sample
        // block that takes 6.4 us therefore shows as 100 ns. A stereo pair counts as one sample.
        state.counters["time/sample"] = benchmark::Counter ((double) blockSize,
                                                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    juce::AudioBuffer<float> noise (int numSamples)
    {
        juce::AudioBuffer<float> input (2, numSamples);
        // The fixed seed gives each run the same noise, so timings differ by code and machine and
        // not by signal.
        juce::Random random (7);

        // nextFloat() lies in [0, 1), so the samples lie in [-1, 1).
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

        return input;
    }

    // The plug-in prepared at a rate and block length, given one block after another of
    // a stereo noise loop, in place, as a host calls it.
    class NoiseFedProcessor
    {
    public:
        NoiseFedProcessor (double sampleRate, int blockSizeToUse)
            : blockSize (blockSizeToUse), input (noise (blockSizeToUse * 16)), block (2, blockSizeToUse)
        {
            processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
        }

        void processNextBlock()
        {
            block.copyFrom (0, 0, input, 0, offset, blockSize);
            block.copyFrom (1, 0, input, 1, offset, blockSize);
            processor.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
            offset = (offset + blockSize) % input.getNumSamples();
        }

        OndravellAudioProcessor processor;

    private:
        const int blockSize;
        const juce::AudioBuffer<float> input;
        juce::AudioBuffer<float> block;
        juce::MidiBuffer midi;
        int offset = 0;
    };

    // The whole chain, stereo with the default parameters, fed with noise: at 48 kHz unless
    // a second argument gives the rate. Besides the time per sample, the time one second
    // of audio takes at that rate, which is what a higher rate costs a host.
    void processBlock (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto blockSize = (int) state.range (0);
        const auto sampleRate = state.range (1) > 0 ? (double) state.range (1) : 48000.0;

        NoiseFedProcessor fed (sampleRate, blockSize);

        for (auto _ : state)
            fed.processNextBlock();

        setTimePerSample (state, blockSize);
        state.counters["time/audio-second"] = benchmark::Counter ((double) blockSize / sampleRate,
                                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    // As processBlock, with a host's automation moving GAIN, WET and LP_POST before every
    // block: the blend ramps all through every block, and the cut-offs step inside it.
    void processBlockAutomated (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto blockSize = (int) state.range (0);
        constexpr double sampleRate = 48000.0;

        NoiseFedProcessor fed (sampleRate, blockSize);
        bool up = false;

        for (auto _ : state)
        {
            up = ! up;
            fed.processor.gainParam->setValue (up ? 0.6f : 0.4f);
            fed.processor.wetParam->setValue (up ? 0.2f : 0.1f);
            fed.processor.lpPostParam->setValue (up ? 0.85f : 0.8f);

            fed.processNextBlock();
        }

        setTimePerSample (state, blockSize);
    }

    //==============================================================================
    // The reverb alone, stereo at 48 kHz with the chain's default settings (room size 0,
    // damping 1, mix 0.1, width 0), in place on noise.
    template <typename Reverb, typename Parameters>
    void runReverb (benchmark::State& state, Reverb& reverb)
    {
        const auto blockSize = (int) state.range (0);

        Parameters parameters;
        parameters.roomSize = 0.0f;
        parameters.damping = 1.0f;
        parameters.width = 0.0f;
        parameters.dryLevel = 0.9f;
        parameters.wetLevel = 0.1f;

        reverb.setSampleRate (48000.0);
        reverb.reset();
        reverb.setParameters (parameters);

        auto block = noise (blockSize);

        for (auto _ : state)
        {
            reverb.processStereo (block.getWritePointer (0), block.getWritePointer (1), blockSize);
            benchmark::DoNotOptimize (block.getReadPointer (0));
            // Makes the compiler treat the samples written in place as observed, so it can't drop
            // or merge the writes of successive iterations.
            benchmark::ClobberMemory();
        }

        setTimePerSample (state, blockSize);
    }

    void reverbOriginal (benchmark::State& state)
    {
        OriginalFreeverbReverb reverb;
        runReverb<OriginalFreeverbReverb, juce::Reverb::Parameters> (state, reverb);
    }

    void runOurReverb (benchmark::State& state, kernels::InstructionSet set)
    {
        // The variants are registered on every machine, so support is checked here, before the
        // kernels are selected. An unsupported set is reported as an error and its loop never
        // starts.
        if (! kernels::isSupported (set))
        {
            state.SkipWithError ("this processor lacks the instructions");
            return;
        }

        chain::FreeverbReverb reverb;
        reverb.setInstructionSet (set);
        runReverb<chain::FreeverbReverb, chain::FreeverbReverb::Parameters> (state, reverb);
    }

    /** With the fastest kernels this processor runs, as the plug-in does. */
    void reverbOursWidest (benchmark::State& state)
    {
        runOurReverb (state, kernels::getBestInstructionSet());
    }
}

BENCHMARK (processBlock)->Args ({ 32, 48000 })->Args ({ 64, 48000 })->Args ({ 512, 48000 })
                        ->Args ({ 64, 96000 })->Args ({ 512, 96000 })->Args ({ 64, 192000 })->Args ({ 512, 192000 })
                        ->Name ("processBlock/nonUniform");
BENCHMARK (processBlockAutomated)->Arg (32)->Arg (64)->Arg (512)->Arg (4096)->Name ("processBlock/automated");

BENCHMARK (reverbOriginal)->Arg (32)->Arg (64)->Arg (512)->Name ("Reverb/original");
BENCHMARK (reverbOursWidest)->Arg (32)->Arg (64)->Arg (512)->Name ("Reverb/ours");

/** Reverb/ours-<set> for every set with reverb kernels of its own, after the others (so that
    the CSV reporter meets processBlock's counters first). */
[[maybe_unused]] static const bool reverbPerInstructionSetRegistered = []
{
    for (auto set : kernels::allInstructionSets)
    {
        const auto fallback = kernels::getFallback (set);

        if (fallback != set && kernels::getTable (set).reverb.stereoCombs == kernels::getTable (fallback).reverb.stereoCombs)
            continue;

        const auto name = std::string ("Reverb/ours-") + kernels::getName (set);
        benchmark::RegisterBenchmark (name.c_str(), [set] (benchmark::State& state) { runOurReverb (state, set); })
            ->Arg (32)->Arg (64)->Arg (512);
    }

    return true;
}();

BENCHMARK_MAIN();
