#include "dsp/PartitionedConvolver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace
{
    using Layout = PartitionedConvolver::Layout;

    constexpr size_t pluginBlockSize = 2048;
    constexpr size_t responseLength = 9228;

    std::vector<float> makeNoise (size_t length, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> v (length);

        for (auto& x : v)
            x = dist (rng);

        return v;
    }

    std::vector<float> makeResponse()
    {
        auto h = makeNoise (responseLength, 1);

        for (size_t i = 0; i < h.size(); ++i)
            h[i] *= std::exp (-static_cast<float> (i) / 2000.0f);

        return h;
    }

    void setSamplesProcessed (benchmark::State& state, size_t samplesPerIteration)
    {
        state.SetItemsProcessed (state.iterations() * static_cast<int64_t> (samplesPerIteration));
        state.counters["time/sample"] = benchmark::Counter (static_cast<double> (samplesPerIteration),
                                                            benchmark::Counter::kIsIterationInvariantRate
                                                              | benchmark::Counter::kInvert);
    }

    // Average cost of a host block of range(0) samples.
    template <Layout layout>
    void convolverBlock (benchmark::State& state)
    {
        const auto blockSize = static_cast<size_t> (state.range (0));
        const auto response = makeResponse();

        PartitionedConvolver convolver (layout);
        convolver.init (pluginBlockSize, response.data(), response.size());

        // Several different blocks, so that the input is not one repeated block.
        const auto input = makeNoise (blockSize * 16, 2);
        std::vector<float> output (blockSize);
        size_t block = 0;

        for (auto _ : state)
        {
            convolver.process (input.data() + block * blockSize, output.data(), blockSize);
            benchmark::DoNotOptimize (output.data());
            block = (block + 1) % 16;
        }

        setSamplesProcessed (state, blockSize);
    }

    // The call that completes a block of pluginBlockSize samples: there every stage of
    // the non-uniform layout runs at once, and the uniform layout starts a new block.
    // Only that call is timed; the calls before it just bring the convolver there.
    template <Layout layout>
    void convolverHeaviestCall (benchmark::State& state)
    {
        const auto blockSize = static_cast<size_t> (state.range (0));
        const auto callsPerPeriod = pluginBlockSize / blockSize;
        const auto response = makeResponse();

        PartitionedConvolver convolver (layout);
        convolver.init (pluginBlockSize, response.data(), response.size());

        const auto input = makeNoise (blockSize, 2);
        std::vector<float> output (blockSize);

        for (auto _ : state)
        {
            for (size_t call = 1; call < callsPerPeriod; ++call)
                convolver.process (input.data(), output.data(), blockSize);

            const auto start = std::chrono::steady_clock::now();
            convolver.process (input.data(), output.data(), blockSize);
            const auto end = std::chrono::steady_clock::now();

            benchmark::DoNotOptimize (output.data());
            state.SetIterationTime (std::chrono::duration<double> (end - start).count());
        }
    }
}

BENCHMARK (convolverBlock<Layout::nonUniform>)->Name ("Convolver/nonUniform")
    ->Arg (1)->Arg (16)->Arg (64)->Arg (256)->Arg (1024)->Arg (4096);
BENCHMARK (convolverBlock<Layout::uniform>)->Name ("Convolver/uniform2048")
    ->Arg (1)->Arg (16)->Arg (64)->Arg (256)->Arg (1024)->Arg (4096);

BENCHMARK (convolverHeaviestCall<Layout::nonUniform>)->Name ("ConvolverHeaviestCall/nonUniform")
    ->Arg (64)->Arg (256)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (convolverHeaviestCall<Layout::uniform>)->Name ("ConvolverHeaviestCall/uniform2048")
    ->Arg (64)->Arg (256)->UseManualTime()->Unit (benchmark::kMicrosecond);
