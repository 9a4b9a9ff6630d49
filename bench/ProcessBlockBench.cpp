#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
    // The whole chain, stereo at 48 kHz with the default parameters, fed with noise.
    void processBlock (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto blockSize = (int) state.range (0);

        OndravellAudioProcessor processor;
        processor.setRateAndBufferSizeDetails (48000.0, blockSize);
        processor.prepareToPlay (48000.0, blockSize);

        juce::AudioBuffer<float> input (2, blockSize * 16);
        juce::Random random (7);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        int offset = 0;

        for (auto _ : state)
        {
            block.copyFrom (0, 0, input, 0, offset, blockSize);
            block.copyFrom (1, 0, input, 1, offset, blockSize);
            processor.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
            offset = (offset + blockSize) % input.getNumSamples();
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
        state.counters["time/sample"] = benchmark::Counter ((double) blockSize,
                                                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (processBlock)->Arg (32)->Arg (64)->Arg (512)->Name ("processBlock/nonUniform");

BENCHMARK_MAIN();
