/*
    The demo drums through the built Ondravell.clap, in the test host without JUCE,
    against ondravell-render with the same values: the same rattle (level within
    0.5 dB, spectral centre, rise and fall) at 44.1, 48 and 96 kHz. The host sets
    the values as parameter events in its first block, processes in blocks of
    varying length and runs on through the renderer's tail.
*/

#include "BareClapHost.h"
#include "FloatWav.h"
#include "support/ChildProcess.h"
#include "support/RattleComparison.h"
#include "parameters/ParameterEntries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

using BareClap::Host;
using BareClap::Instance;

namespace
{
    // The demo's stronger setting, with only what the chain adds (WET 1).
    const std::map<std::string, double> settings
    {
        { "WET", 1.0 }, { "RELEASE", 250.0 }, { "ROOM_SIZE", 0.4 }, { "MIX", 0.3 }, { "LP_POST", 5000.0 },
    };

    constexpr int programLimitMs = 120000;

    /** A scratch folder, removed with everything in it when the test ends. */
    struct ScratchFolder
    {
        ScratchFolder()
        {
            char pattern[] = "/tmp/ondravell-clap-rattle.XXXXXX";
            path = mkdtemp (pattern) != nullptr ? pattern : "";
        }

        ~ScratchFolder()
        {
            if (! path.empty())
                std::filesystem::remove_all (path);
        }

        std::string path;
    };

    /** Runs a program to its end; its output, on failure, as the message. */
    ::testing::AssertionResult run (const std::vector<std::string>& args, const std::string& log)
    {
        ChildProcess program (args, {}, log);
        const auto status = program.waitForExit (programLimitMs);

        if (ChildProcess::exitedCleanly (status))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << args[0] << ": " << ChildProcess::describe (status) << "\n" << program.output();
    }

    /** The drums through the plug-in at their own rate, as long as the reference. */
    std::vector<std::vector<float>> renderThroughTheClap (const FloatWav::Audio& drums, size_t length)
    {
        Host host;
        Instance instance (host);
        std::vector<std::vector<float>> output (2, std::vector<float> (length, 0.0f));

        if (! instance.isValid())
            return {};

        std::map<std::string, clap_id> ids;

        for (const auto& info : instance.parameterInfos())
            for (const auto& entry : ParameterTable::entries)
                if (info.name == entry.name)
                    ids[entry.id] = info.id;

        constexpr uint32_t maxFrames = 1024;
        constexpr uint32_t lengths[] { 512, 1024, 77, 333, 1 };

        if (ids.size() != ParameterTable::entries.size() || ! instance.activate (drums.sampleRate, 1, maxFrames) || ! instance.startProcessing())
            return {};

        for (const auto& [name, value] : settings)
            instance.inputEvents.addValue (ids[name], 0, value);

        std::vector<std::vector<float>> in (2, std::vector<float> (maxFrames));
        std::array<float*, 2> inputs { in[0].data(), in[1].data() };

        for (size_t start = 0, block = 0; start < length; ++block)
        {
            const auto frames = (uint32_t) std::min<size_t> (lengths[block % std::size (lengths)], length - start);

            for (size_t ch = 0; ch < 2; ++ch)
                for (uint32_t i = 0; i < frames; ++i)
                    in[ch][i] = start + i < drums.numSamples() ? drums.channels[ch][start + i] : 0.0f;

            std::array<float*, 2> outputs { output[0].data() + start, output[1].data() + start };

            if (instance.process (inputs.data(), outputs.data(), 2, frames) == CLAP_PROCESS_ERROR)
                return {};

            start += frames;
        }

        return output;
    }
}

class ClapRattle  : public ::testing::TestWithParam<int> {};

TEST_P (ClapRattle, TheClapAddsTheRattleTheRendererAddsWithTheSameValues)
{
    ASSERT_NE (BareClap::Module::factory(), nullptr) << "cannot load " << BareClap::pluginPath() << ": " << BareClap::Module::loadError();
    const auto rate = std::to_string (GetParam());

    ScratchFolder work;
    ASSERT_FALSE (work.path.empty());
    const auto loop = work.path + "/loop.wav", drumsPath = work.path + "/drums.wav", referencePath = work.path + "/render.wav";

    ASSERT_TRUE (run ({ "python3", ONDRAVELL_SOURCE_DIR "/tools/demo/make_drum_loop.py", loop }, work.path + "/loop.log"));
    ASSERT_TRUE (run ({ "sox", loop, "-b", "32", "-e", "floating-point", "-c", "2", drumsPath, "rate", "-v", rate }, work.path + "/sox.log"));

    std::vector<std::string> render { ONDRAVELL_RENDER_PATH, "--quiet", "--seed", "1", "--bits", "32f" };

    for (const auto& [name, value] : settings)
        render.insert (render.end(), { "--set", name + "=" + std::to_string (value) });

    render.insert (render.end(), { drumsPath, referencePath });
    ASSERT_TRUE (run (render, work.path + "/render.log"));

    const auto drums = FloatWav::read (drumsPath), reference = FloatWav::read (referencePath);
    ASSERT_EQ (drums.channels.size(), 2u);
    ASSERT_EQ (reference.channels.size(), 2u);
    ASSERT_EQ (drums.sampleRate, (double) GetParam());
    ASSERT_EQ (reference.sampleRate, drums.sampleRate);
    ASSERT_GE (reference.numSamples(), drums.numSamples());

    const auto hosted = renderThroughTheClap (drums, reference.numSamples());
    ASSERT_EQ (hosted.size(), 2u) << "the plug-in did not load, activate or process";

    for (size_t ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE ("channel " + std::to_string (ch));
        RattleComparison::expectSameRattle ({ hosted[ch], drums.sampleRate }, { reference.channels[ch], reference.sampleRate });
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, ClapRattle, ::testing::Values (44100, 48000, 96000),
                          [] (const ::testing::TestParamInfo<int>& rate) { return std::to_string (rate.param); });
