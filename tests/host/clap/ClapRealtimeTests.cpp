/*
    The built Ondravell.clap's audio thread as a host drives it: every allocation on
    the host's audio thread (operator new in every form and the C allocation
    functions, tests/support/AllocationCounter) is counted from the second process
    call on and must stay at zero, with parameter values and gestures in every block
    (some in the middle of it), notes that an effect is sent all the same, block
    lengths changing, processing in place and not, and flushes between blocks. The
    first call may still set up what the wrapper makes lazily.

    A program of its own, since the counter replaces the allocation functions of
    the whole program.
*/

#include "BareClapHost.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using BareClap::Host;
using BareClap::Instance;

namespace
{
    constexpr uint32_t maxFrames = 512;
    constexpr uint32_t blockLengths[] { 512, 64, 1, 511, 256, 500 };
    constexpr int numBlocks = 150;

    double automationValue (const Instance::ParameterInfo& info, int block)
    {
        const auto x = 0.5 + 0.5 * std::sin (0.37 * block + info.id);
        return info.minValue + x * (info.maxValue - info.minValue);
    }

    struct Setting
    {
        double sampleRate;
        uint32_t channels;
    };

    void PrintTo (const Setting& s, std::ostream* out)  { *out << s.sampleRate << " Hz, " << s.channels << " channel(s)"; }

    class ClapRealtime  : public ::testing::TestWithParam<Setting> {};
}

TEST_P (ClapRealtime, ProcessAllocatesNothingAfterItsFirstCall)
{
    if (! ScopedAllocationCounter::isAvailable)
        GTEST_SKIP() << "the allocation functions are not replaced in this build";

    ASSERT_NE (BareClap::Module::factory(), nullptr) << "cannot load " << BareClap::pluginPath() << ": " << BareClap::Module::loadError();

    Host host;
    Instance instance (host);
    ASSERT_TRUE (instance.isValid());
    const auto infos = instance.parameterInfos();
    ASSERT_EQ (infos.size(), (size_t) BuiltPlugins::numParameters);
    const auto channels = GetParam().channels;

    // The mono configuration is the second one the plug-in offers.
    if (channels == 1)
    {
        const auto* configs = instance.extension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG);
        ASSERT_NE (configs, nullptr);
        clap_audio_ports_config config {};
        ASSERT_TRUE (configs->get (instance.get(), 1, &config));
        ASSERT_EQ (config.main_input_channel_count, 1u);
        ASSERT_TRUE (configs->select (instance.get(), config.id));
    }

    ASSERT_TRUE (instance.activate (GetParam().sampleRate, 1, maxFrames));
    ASSERT_TRUE (instance.startProcessing());

    std::vector<std::vector<float>> in (2, std::vector<float> (maxFrames)), out (2, std::vector<float> (maxFrames));
    std::array<float*, 2> inputs { in[0].data(), in[1].data() }, outputs { out[0].data(), out[1].data() };

    // Counted on the audio thread; the test's own bookkeeping stays outside the counter.
    std::size_t allocations = 0, countedCalls = 0, countedSoFar = 0;
    long long position = 0;
    bool finite = true;

    for (int block = 0; block < numBlocks; ++block)
    {
        const auto frames = blockLengths[(size_t) block % std::size (blockLengths)];
        const bool inPlace = block % 3 == 2;

        for (size_t ch = 0; ch < 2; ++ch)
            for (uint32_t i = 0; i < frames; ++i)
            {
                const auto t = (double) ((position + i) % 24000);
                in[ch][i] = (float) (0.8 * std::exp (-t / 800.0) * std::sin (t * 0.3));
            }

        for (size_t p = 0; p < infos.size(); ++p)
        {
            if (block % 10 == 0)
                instance.inputEvents.addGesture (infos[p].id, 0, true);

            instance.inputEvents.addValue (infos[p].id, 0, automationValue (infos[p], block));

            if (frames > 1 && p % 3 == 0)
                instance.inputEvents.addValue (infos[p].id, frames / 2, automationValue (infos[p], block + 1));

            if (block % 10 == 9)
                instance.inputEvents.addGesture (infos[p].id, frames - 1, false);
        }

        instance.inputEvents.addNote (frames / 3, 38);

        instance.onAudioThread ([&]
        {
            ScopedAllocationCounter counter;
            const auto status = instance.processOnThisThread (inputs.data(), inPlace ? inputs.data() : outputs.data(), channels, frames);
            countedSoFar = counter.getCount();

            if (status == CLAP_PROCESS_ERROR)
                finite = false;
        });

        if (block > 0)
        {
            allocations += countedSoFar;
            ++countedCalls;
        }

        // Now and then a change handed over between blocks, on the audio thread.
        if (block % 10 == 5)
        {
            instance.inputEvents.addValue (infos[(size_t) block % infos.size()].id, 0, automationValue (infos[0], block));

            instance.onAudioThread ([&]
            {
                ScopedAllocationCounter counter;
                instance.params->flush (instance.get(), instance.inputEvents.get(), instance.outputEvents.get());
                allocations += counter.getCount();
            });

            instance.inputEvents.clear();
        }

        for (size_t ch = 0; ch < channels; ++ch)
            for (uint32_t i = 0; i < frames; ++i)
                finite = finite && std::isfinite ((inPlace ? in : out)[ch][i]);

        position += frames;
    }

    EXPECT_EQ (allocations, 0u) << "heap calls in " << countedCalls << " process calls after the first";
    EXPECT_TRUE (finite);
}

// 96 kHz runs the chain at half the rate inside, with its own buffers; mono runs one channel.
INSTANTIATE_TEST_SUITE_P (Settings, ClapRealtime, ::testing::Values (Setting { 48000.0, 2 }, Setting { 96000.0, 2 }, Setting { 48000.0, 1 }),
                          [] (const auto& setting)
                          {
                              return std::to_string ((int) setting.param.sampleRate) + (setting.param.channels == 1 ? "Mono" : "Stereo");
                          });

TEST (ClapRealtimeCounter, SeesTheHeapCallsOfTheAudioThreadAndOfThePlugin)
{
    if (! ScopedAllocationCounter::isAvailable)
        GTEST_SKIP() << "the allocation functions are not replaced in this build";

    ASSERT_NE (BareClap::Module::factory(), nullptr) << BareClap::Module::loadError();

    // The count of zero above means something only if the counter sees that thread,
    // and what the loaded plug-in allocates: saving a state builds its text.
    Host host;
    Instance instance (host);
    ASSERT_TRUE (instance.isValid());
    std::size_t onAudioThread = 0, inThePlugin = 0;

    host.audioThread().run ([&]
    {
        // Through a pointer the compiler cannot see through, so the pair is not elided.
        void* (* volatile allocate) (std::size_t) = std::malloc;
        ScopedAllocationCounter counter;
        auto* block = allocate (64);
        std::free (block);
        onAudioThread = counter.getCount();
    });

    {
        clap_ostream sink { nullptr, [] (const clap_ostream*, const void*, uint64_t size) { return (int64_t) size; } };
        ScopedAllocationCounter counter;
        ASSERT_TRUE (instance.state->save (instance.get(), &sink));
        inThePlugin = counter.getCount();
    }

    EXPECT_GE (onAudioThread, 2u);
    EXPECT_GT (inThePlugin, 0u);
}
