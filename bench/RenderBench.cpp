/*
    ondravell-render run as a program on material generated at run time: a long file,
    and a batch of stems with --out-dir at one and at two jobs. Reported are the wall
    time and the peak memory (the child process's largest resident set).

    The renderer is the one built beside this benchmark, or the program named by the
    environment variable ONDRAVELL_RENDER, so that two builds can be compared.
*/

#include "support/QuietRun.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    constexpr int sampleRate = 96000;
    constexpr int numChannels = 2;
    constexpr int bytesPerSample = 3;
    constexpr std::int64_t numFrames = std::int64_t (20) * 60 * sampleRate;

    constexpr int numStems = 8;
    constexpr int stemSampleRate = 48000;
    constexpr std::int64_t stemFrames = std::int64_t (60) * stemSampleRate;

    std::string rendererPath()
    {
        if (const auto* path = std::getenv ("ONDRAVELL_RENDER"))
            return path;

        return ONDRAVELL_RENDER_PATH;
    }

    void putLittleEndian (std::vector<char>& bytes, std::uint32_t value, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            bytes.push_back ((char) ((value >> (8 * i)) & 0xff));
    }

    /** Writes 24-bit stereo WAV: a decaying noise burst every 250 ms, different in each
        channel, like a busy drum track; the seed makes each stem of a batch its own. */
    void writeDrumTrack (const std::filesystem::path& file, int rate, std::int64_t length, std::uint32_t seed)
    {
        const auto dataBytes = (std::uint32_t) (length * numChannels * bytesPerSample);
        std::vector<char> bytes;

        for (auto c : std::string ("RIFF"))  bytes.push_back (c);
        putLittleEndian (bytes, 36 + dataBytes, 4);
        for (auto c : std::string ("WAVEfmt "))  bytes.push_back (c);
        putLittleEndian (bytes, 16, 4);
        putLittleEndian (bytes, 1, 2);     // integer PCM
        putLittleEndian (bytes, numChannels, 2);
        putLittleEndian (bytes, (std::uint32_t) rate, 4);
        putLittleEndian (bytes, (std::uint32_t) (rate * numChannels * bytesPerSample), 4);
        putLittleEndian (bytes, numChannels * bytesPerSample, 2);
        putLittleEndian (bytes, 8 * bytesPerSample, 2);
        for (auto c : std::string ("data"))  bytes.push_back (c);
        putLittleEndian (bytes, dataBytes, 4);

        std::ofstream out (file, std::ios::binary);
        out.write (bytes.data(), (std::streamsize) bytes.size());

        const auto hitSpacing = rate / 4;
        const auto decay = 1.0f - 1.0f / (0.03f * (float) rate);
        std::array<float, numChannels> level {};
        std::uint32_t noise = seed;

        for (std::int64_t frame = 0; frame < length;)
        {
            bytes.clear();

            for (int i = 0; i < 65536 && frame < length; ++i, ++frame)
            {
                for (int channel = 0; channel < numChannels; ++channel)
                {
                    if (frame % hitSpacing == channel * 200)
                        level[(size_t) channel] = 0.9f;

                    level[(size_t) channel] *= decay;
                    noise = noise * 1664525u + 1013904223u;
                    const auto white = (float) (noise >> 8) / 8388608.0f - 1.0f;
                    putLittleEndian (bytes, (std::uint32_t) (std::int32_t) (level[(size_t) channel] * white * 8388607.0f), bytesPerSample);
                }
            }

            out.write (bytes.data(), (std::streamsize) bytes.size());
        }

        if (! out.good())
            throw std::runtime_error ("cannot write " + file.string());
    }

    std::filesystem::path makeTemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ondravell-render-bench-XXXXXX").string();

        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot make a temporary folder");

        return pattern;
    }

    /** A temporary folder holding the generated input, removed at exit. */
    struct Material
    {
        Material()
        {
            folder = makeTemporaryFolder();
            input = folder / "drums.wav";
            writeDrumTrack (input, sampleRate, numFrames, 12345);
        }

        ~Material()
        {
            std::error_code error;
            std::filesystem::remove_all (folder, error);
        }

        std::filesystem::path folder, input;
    };

    /** A temporary folder holding the generated stems and an empty one for the outputs,
        removed at exit. */
    struct Stems
    {
        Stems()
        {
            folder = makeTemporaryFolder();
            outputs = folder / "out";
            std::filesystem::create_directory (outputs);

            for (int i = 0; i < numStems; ++i)
            {
                inputs.push_back (folder / ("stem" + std::to_string (i + 1) + ".wav"));
                writeDrumTrack (inputs.back(), stemSampleRate, stemFrames, 12345u + (std::uint32_t) i);
            }
        }

        ~Stems()
        {
            std::error_code error;
            std::filesystem::remove_all (folder, error);
        }

        std::filesystem::path folder, outputs;
        std::vector<std::filesystem::path> inputs;
    };

    /** Runs the renderer once as one timed iteration; false (and the benchmark marked
        as failed) when it did not succeed. */
    bool timeRun (benchmark::State& state, std::vector<std::string> arguments)
    {
        const auto run = runQuietly (std::move (arguments), true);

        if (! run.succeeded)
        {
            state.SkipWithError ("the renderer failed");
            return false;
        }

        state.SetIterationTime (run.seconds);
        state.counters["peak_MB"] = (double) run.peakKilobytes / 1024.0;
        return true;
    }


    // Twenty minutes of 96 kHz stereo, rendered with the default settings into a 24-bit
    // WAV, with and without the picture.
    void renderDrumTrack (benchmark::State& state, bool withPlot)
    {
        static const Material material;

        for (auto _ : state)
        {
            std::vector<std::string> arguments { rendererPath(), "--quiet", "--seed", "1" };

            if (withPlot)
                arguments.insert (arguments.end(), { "--plot", (material.folder / "out.png").string() });

            arguments.insert (arguments.end(), { material.input.string(), (material.folder / "out.wav").string() });

            if (! timeRun (state, arguments))
                break;
        }

        state.SetItemsProcessed (state.iterations() * numFrames);
        state.counters["time/frame"] = benchmark::Counter ((double) numFrames,
                                                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    // Eight one-minute 48 kHz stereo stems with the default settings, into 24-bit WAVs
    // in one folder, with --jobs N.
    void renderStems (benchmark::State& state)
    {
        static const Stems stems;
        const auto numJobs = state.range (0);

        for (auto _ : state)
        {
            std::vector<std::string> arguments { rendererPath(), "--quiet", "--seed", "1", "--jobs", std::to_string (numJobs),
                                                 "--out-dir", stems.outputs.string() };

            for (const auto& input : stems.inputs)
                arguments.push_back (input.string());

            if (! timeRun (state, arguments))
                break;
        }

        state.SetItemsProcessed (state.iterations() * numStems * stemFrames);
    }
}

BENCHMARK (renderStems)->Name ("render8Stems60s48kStereo/jobs")->Arg (1)->Arg (2)
    ->UseManualTime()->Iterations (1)->Unit (benchmark::kSecond);

BENCHMARK_CAPTURE (renderDrumTrack, wav, false)->Name ("render20min96kStereo/wav")
    ->UseManualTime()->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (renderDrumTrack, wavAndPlot, true)->Name ("render20min96kStereo/wavAndPlot")
    ->UseManualTime()->Iterations (1)->Unit (benchmark::kSecond);

BENCHMARK_MAIN();
