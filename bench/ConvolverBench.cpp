#include "support/ConvolverSignals.h"
#include "support/UniformConvolver.h"

#include <benchmark/benchmark.h>
#include <zita-convolver.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <sched.h>
#include <vector>

namespace
{

    // The response and the noise the convolver tests use.
    using ConvolverSignals::pluginBlockSize;
    using ConvolverSignals::makeNoise;

    // Every implementation here repeats its work every 8192 samples or sooner.
    constexpr size_t workCycle = 8192;

    std::vector<float> makeResponse()
    {
        return ConvolverSignals::getResponse();
    }

    //==============================================================================
    /** The plug-in's convolver, told the host's block size as the plug-in tells it. */
    class Ours
    {
    public:
        explicit Ours (size_t hostBlock)
        {
            const auto response = makeResponse();
            convolver.init (pluginBlockSize, response.data(), response.size());
            convolver.prepareForHostBlockSize (hostBlock);
        }

        void process (const float* in, float* out, size_t n) noexcept    { convolver.process (in, out, n); }

    private:
        PartitionedConvolver convolver;
    };

    /** The uniform scheme with one partition size, the host block (at least 16): the
        plain zero-latency uniformly partitioned scheme, standing in for peers of that design.
    */
    template <size_t fixedPartition>
    class OursUniform
    {
    public:
        explicit OursUniform (size_t hostBlock)
        {
            const auto response = makeResponse();
            const auto partition = fixedPartition != 0 ? fixedPartition : std::max<size_t> (hostBlock, 16);
            convolver.init (partition, response.data(), response.size());
        }

        void process (const float* in, float* out, size_t n) noexcept    { convolver.process (in, out, n); }

    private:
        UniformConvolver convolver;
    };

    /** Debian's zita-convolver with quantum and shortest partition equal to the host block
        (within its limits: a quantum of at least 16, partitions of at least 64), its longest
        partition 8192, its worker threads at normal priority and process (sync = true), so
        that every output is complete. Host blocks below its quantum are gathered, which
        delays its output by one quantum: it is measured for cost only.

        One engine per host block lives for the whole run: stopping its threads and
        starting new ones for every benchmark run proved unreliable.
    */
    class Zita
    {
    public:
        explicit Zita (size_t hostBlock)
            : engine (getEngine (hostBlock))
        {
        }

        bool isRunning() const noexcept    { return engine.ok; }

        void process (const float* in, float* out, size_t n) noexcept
        {
            while (n > 0)
            {
                const auto chunk = std::min (n, engine.quantum - engine.fill);
                std::copy (in, in + chunk, engine.convproc.inpdata (0) + engine.fill);
                std::copy (engine.convproc.outdata (0) + engine.fill, engine.convproc.outdata (0) + engine.fill + chunk, out);
                engine.fill += chunk;

                if (engine.fill == engine.quantum)
                {
                    engine.convproc.process (true);
                    engine.fill = 0;
                }

                in += chunk;
                out += chunk;
                n -= chunk;
            }
        }

    private:
        struct Engine
        {
            explicit Engine (size_t hostBlock)
                : quantum (std::max<size_t> (hostBlock, Convproc::MINQUANT))
            {
                auto response = makeResponse();
                const auto minPartition = std::max<size_t> (quantum, Convproc::MINPART);

                ok = convproc.configure (1, 1, (uint32_t) response.size(), (uint32_t) quantum,
                                         (uint32_t) minPartition, Convproc::MAXPART, 0.0f) == 0
                  && convproc.impdata_create (0, 0, 1, response.data(), 0, (int32_t) response.size()) == 0
                  && convproc.start_process (0, SCHED_OTHER) == 0;
            }

            size_t quantum, fill = 0;
            Convproc convproc;
            bool ok = false;
        };

        // Deliberately never destroyed: the threads end with the process.
        static Engine& getEngine (size_t hostBlock)
        {
            static std::map<size_t, Engine*> engines;
            auto& engine = engines[hostBlock];

            if (engine == nullptr)
                engine = new Engine (hostBlock);

            return *engine;
        }

        Engine& engine;
    };

    //==============================================================================
    void setSamplesProcessed (benchmark::State& state, size_t samplesPerIteration)
    {
        state.SetItemsProcessed (state.iterations() * static_cast<int64_t> (samplesPerIteration));
        state.counters["time/sample"] = benchmark::Counter (static_cast<double> (samplesPerIteration),
                                                            benchmark::Counter::kIsIterationInvariantRate
                                                              | benchmark::Counter::kInvert);
    }

    template <typename Implementation>
    bool isRunning (const Implementation&)    { return true; }

    bool isRunning (const Zita& zita)          { return zita.isRunning(); }

    // Average cost of a host block of range(0) samples. The time is the process's CPU
    // time, so that work handed to other threads counts too.
    template <typename Implementation>
    void convolverBlock (benchmark::State& state)
    {
        const auto blockSize = static_cast<size_t> (state.range (0));
        Implementation convolver (blockSize);

        if (! isRunning (convolver))
        {
            state.SkipWithError ("configuration failed");
            return;
        }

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

    // The heaviest call: every call of a whole work cycle is timed (wall clock, as the
    // host's audio thread sees it), each position in the cycle keeps its shortest time
    // over all cycles, free of interruptions, and the longest of those is reported as
    // the counter "heaviest" (seconds, shown scaled).
    template <typename Implementation>
    void convolverHeaviestCall (benchmark::State& state)
    {
        const auto blockSize = static_cast<size_t> (state.range (0));
        const auto callsPerCycle = std::max<size_t> (1, workCycle / blockSize);
        Implementation convolver (blockSize);

        if (! isRunning (convolver))
        {
            state.SkipWithError ("configuration failed");
            return;
        }

        const auto input = makeNoise (blockSize, 2);
        std::vector<float> output (blockSize);
        std::vector<double> shortest (callsPerCycle, std::numeric_limits<double>::max());

        for (auto _ : state)
        {
            for (size_t call = 0; call < callsPerCycle; ++call)
            {
                const auto start = std::chrono::steady_clock::now();
                convolver.process (input.data(), output.data(), blockSize);
                const auto end = std::chrono::steady_clock::now();

                shortest[call] = std::min (shortest[call], std::chrono::duration<double> (end - start).count());
            }

            benchmark::DoNotOptimize (output.data());
        }

        state.counters["heaviest"] = *std::max_element (shortest.begin(), shortest.end());
        setSamplesProcessed (state, blockSize * callsPerCycle);
    }

    template <typename Implementation>
    void registerImplementation (const char* name)
    {
        for (const auto blockSize : { 1, 16, 64, 128, 256, 512, 1024, 2048, 4096 })
        {
            benchmark::RegisterBenchmark ((std::string ("Convolver/") + name).c_str(), convolverBlock<Implementation>)
                ->Arg (blockSize)->MeasureProcessCPUTime();
            benchmark::RegisterBenchmark ((std::string ("ConvolverHeaviestCall/") + name).c_str(), convolverHeaviestCall<Implementation>)
                ->Arg (blockSize)->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
        }
    }

    const bool registered = []
    {
        registerImplementation<Ours> ("ours");
        registerImplementation<Zita> ("zita");
        registerImplementation<OursUniform<0>> ("uniformHostBlock");
        registerImplementation<OursUniform<2048>> ("uniform2048");
        return true;
    }();
}
