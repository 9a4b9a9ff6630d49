/*
    The built Ondravell.clap loaded from outside by a host of our own on the plain
    CLAP headers (BareClapHost.h), in the order real hosts call it: the entry and
    its factory, the descriptor, activation at the rates and block lengths hosts
    use, the parameters as a host lists, prints, parses and automates them, the
    saved state, and the same state and tail as the built VST3 (loaded beside it
    through the bare VST3 interfaces, as the real-time tests do).
*/

#include "BareClapHost.h"
#include "BareVst3Host.h"
#include "BuiltVst3Plugin.h"
#include "ClapPluginFacts.h"
#include "VstStateFraming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

using BareClap::Host;
using BareClap::Instance;

namespace
{
    constexpr int parameterCount = (int) ParameterTable::numParameters;

    /** Drum-like stereo input: a decaying burst every 12000 samples, so the rattle runs. */
    float drumSample (long long position, int channel)
    {
        const auto t = (double) (position % 12000);
        const auto value = (float) (0.8 * std::exp (-t / 600.0) * std::sin (t * 0.3));
        return channel == 0 ? value : -value;
    }

    /** A stereo block of a fixed largest length, in and out. */
    struct StereoBuffers
    {
        explicit StereoBuffers (size_t maxFrames)
            : in (2, std::vector<float> (maxFrames)), out (2, std::vector<float> (maxFrames)) {}

        void fill (long long start, uint32_t frames)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (uint32_t i = 0; i < frames; ++i)
                    in[(size_t) ch][i] = drumSample (start + i, ch);
        }

        float* const* inputs()      { inPointers = { in[0].data(), in[1].data() }; return inPointers.data(); }
        float* const* outputs()     { outPointers = { out[0].data(), out[1].data() }; return outPointers.data(); }

        std::vector<std::vector<float>> in, out;
        std::array<float*, 2> inPointers {}, outPointers {};
    };

    double decibels (double gain)    { return 20.0 * std::log10 (gain); }

    /** The processor's blob inside a VST3 state: after the wrapper's header and bank
        record, the blob's magic, its text's length, the text and a zero byte. */
    std::string processorBlobOf (const std::string& vst3State)
    {
        const auto start = VstStateFraming::vstWHeaderSize + VstStateFraming::bankRecordSize;

        if (vst3State.size() < start + 8 || vst3State.compare (start, 4, "VC2!") != 0)
            return {};

        uint32_t length = 0;

        for (int i = 0; i < 4; ++i)
            length |= (uint32_t) (uint8_t) vst3State[start + 4 + (size_t) i] << (8 * i);

        return vst3State.substr (start, 8 + (size_t) length + 1);
    }

    class ClapInstance  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_NE (BareClap::Module::factory(), nullptr) << "cannot load " << BareClap::pluginPath() << ": " << BareClap::Module::loadError();
            ASSERT_TRUE (instance.isValid());
            ASSERT_NE (instance.params, nullptr);
            ASSERT_NE (instance.state, nullptr);

            for (const auto& info : instance.parameterInfos())
                ids.push_back (info.id);

            ASSERT_EQ ((int) ids.size(), parameterCount);
        }

        clap_id id (ParameterTable::Index index) const     { return ids[(size_t) index]; }

        /** Sets plain values as a host does while the plug-in is not processing. */
        void setValues (Instance& target, const std::map<ParameterTable::Index, double>& values)
        {
            for (const auto& [index, value] : values)
                target.inputEvents.addValue (id (index), 0, value);

            target.flush();
        }

        Host host;
        Instance instance { host };
        std::vector<clap_id> ids;
    };
}

//==============================================================================
TEST (ClapEntry, EntersAndOffersOnePluginThroughItsFactory)
{
    const auto* entry = BareClap::Module::entry();
    ASSERT_NE (entry, nullptr) << "cannot load " << BareClap::pluginPath() << ": " << BareClap::Module::loadError();
    EXPECT_TRUE (clap_version_is_compatible (entry->clap_version));
    EXPECT_EQ (entry->get_factory ("no.such.factory"), nullptr);

    const auto* factory = BareClap::Module::factory();
    ASSERT_NE (factory, nullptr);
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    ASSERT_NE (factory->get_plugin_descriptor (factory, 0), nullptr);
    EXPECT_EQ (factory->get_plugin_descriptor (factory, 1), nullptr);

    Host host;
    EXPECT_EQ (factory->create_plugin (factory, host.get(), "no.such.plugin"), nullptr);
}

TEST (ClapEntry, DescribesThePluginWithItsIdentity)
{
    const auto* factory = BareClap::Module::factory();
    ASSERT_NE (factory, nullptr) << BareClap::Module::loadError();
    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    ASSERT_NE (descriptor, nullptr);

    EXPECT_TRUE (clap_version_is_compatible (descriptor->clap_version));
    EXPECT_STREQ (descriptor->id, ClapPluginFacts::pluginId);
    EXPECT_STREQ (descriptor->name, "Ondravell");
    EXPECT_STREQ (descriptor->vendor, "Halvenbrook");
    EXPECT_STREQ (descriptor->version, ONDRAVELL_VERSION);

    std::set<std::string> features;

    for (auto* feature = descriptor->features; feature != nullptr && *feature != nullptr; ++feature)
        features.insert (*feature);

    EXPECT_EQ (features, (std::set<std::string> { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_STEREO, CLAP_PLUGIN_FEATURE_MONO }));

    // The instance made from it carries the same descriptor.
    Host host;
    Instance instance (host, descriptor->id);
    ASSERT_TRUE (instance.isValid());
    EXPECT_STREQ (instance.get()->desc->id, descriptor->id);
}

TEST_F (ClapInstance, OffersOneStereoPortEachWayAndNoLatency)
{
    ASSERT_NE (instance.audioPorts, nullptr);

    for (const bool isInput : { true, false })
    {
        SCOPED_TRACE (isInput ? "input" : "output");
        ASSERT_EQ (instance.audioPorts->count (instance.get(), isInput), 1u);

        clap_audio_port_info info {};
        ASSERT_TRUE (instance.audioPorts->get (instance.get(), 0, isInput, &info));
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_NE (info.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
        ASSERT_NE (info.port_type, nullptr);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);

        clap_audio_port_info other {};
        ASSERT_TRUE (instance.audioPorts->get (instance.get(), 0, ! isInput, &other));
        EXPECT_EQ (info.in_place_pair, other.id) << "processing in place pairs the two ports";
    }

    ASSERT_TRUE (instance.activate (48000.0, 1, 512));
    const auto* latency = instance.extension<clap_plugin_latency> (CLAP_EXT_LATENCY);
    ASSERT_NE (latency, nullptr);
    EXPECT_EQ (latency->get (instance.get()), 0u);

    const auto* render = instance.extension<clap_plugin_render> (CLAP_EXT_RENDER);
    ASSERT_NE (render, nullptr);
    EXPECT_FALSE (render->has_hard_realtime_requirement (instance.get()));
    EXPECT_TRUE (render->set (instance.get(), CLAP_RENDER_OFFLINE));
    EXPECT_TRUE (render->set (instance.get(), CLAP_RENDER_REALTIME));
}

TEST_F (ClapInstance, AMonoConfigurationProcessesOneChannelInAndOut)
{
    const auto* configs = instance.extension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE (configs, nullptr);
    ASSERT_NE (instance.audioPorts, nullptr);

    std::optional<clap_id> mono, stereo;

    for (uint32_t i = 0; i < configs->count (instance.get()); ++i)
    {
        clap_audio_ports_config config {};
        ASSERT_TRUE (configs->get (instance.get(), i, &config));
        EXPECT_EQ (config.main_input_channel_count, config.main_output_channel_count);
        (config.main_input_channel_count == 1 ? mono : stereo) = config.id;
    }

    ASSERT_TRUE (mono.has_value() && stereo.has_value()) << "a mono and a stereo configuration";
    ASSERT_TRUE (configs->select (instance.get(), *mono));

    for (const bool isInput : { true, false })
    {
        clap_audio_port_info info {};
        ASSERT_TRUE (instance.audioPorts->get (instance.get(), 0, isInput, &info));
        EXPECT_EQ (info.channel_count, 1u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_MONO);
    }

    ASSERT_TRUE (instance.activate (48000.0, 1, 512));
    EXPECT_FALSE (configs->select (instance.get(), *stereo)) << "a configuration is chosen while inactive";
    ASSERT_TRUE (instance.startProcessing());

    StereoBuffers buffers (512);
    double largestAdded = 0.0;
    bool finite = true;
    const auto dryShare = std::pow (10.0, 1.0 / 20.0) * (1.0 - 0.1);

    for (long long position = 0, block = 0; position < 48000; position += 512, ++block)
    {
        buffers.fill (position, 512);
        const auto dry = buffers.in[0];
        auto* channel = buffers.in[0].data();
        auto* output = block % 2 == 0 ? channel : buffers.out[0].data();
        ASSERT_NE (instance.process (&channel, &output, 1, 512), CLAP_PROCESS_ERROR);

        for (size_t i = 0; i < 512; ++i)
        {
            finite = finite && std::isfinite (output[i]);
            largestAdded = std::max (largestAdded, std::abs ((double) output[i] - dryShare * dry[i]));
        }
    }

    EXPECT_TRUE (finite);
    EXPECT_GT (decibels (largestAdded), -80.0) << "no rattle added to the hits";

    // Stereo again once inactive.
    instance.deactivate();
    ASSERT_TRUE (configs->select (instance.get(), *stereo));
    clap_audio_port_info info {};
    ASSERT_TRUE (instance.audioPorts->get (instance.get(), 0, true, &info));
    EXPECT_EQ (info.channel_count, 2u);
}

//==============================================================================
// Every rate a host runs at, with every block length from 1 to the largest it
// announced, varying from block to block, in place and not.
class ClapActivation  : public ::testing::TestWithParam<double> {};

TEST_P (ClapActivation, ProcessesBlocksOfEveryLengthWithTheRattleAfterEachHit)
{
    ASSERT_NE (BareClap::Module::factory(), nullptr) << BareClap::Module::loadError();
    const auto rate = GetParam();
    constexpr uint32_t maxFrames = 4096;
    constexpr uint32_t lengths[] { 1, 4096, 37, 512, 4095, 2, 1000, 64, 3, 2048 };

    Host host;
    Instance instance (host);
    ASSERT_TRUE (instance.isValid());
    ASSERT_TRUE (instance.activate (rate, 1, maxFrames));
    ASSERT_TRUE (instance.startProcessing());

    StereoBuffers buffers (maxFrames);
    long long position = 0;
    double largestAdded = 0.0;
    bool finite = true;
    const auto dryShare = std::pow (10.0, 1.0 / 20.0) * (1.0 - 0.1);   // the fresh GAIN and WET

    for (int block = 0; position < (long long) (1.5 * rate); ++block)
    {
        const auto frames = lengths[(size_t) block % std::size (lengths)];
        const bool inPlace = block % 2 == 1;
        buffers.fill (position, frames);
        const auto dry = buffers.in;

        const auto status = instance.process (buffers.inputs(), inPlace ? buffers.inputs() : buffers.outputs(), 2, frames);
        ASSERT_NE (status, CLAP_PROCESS_ERROR) << "block " << block << " of " << frames;

        const auto& written = inPlace ? buffers.in : buffers.out;

        for (size_t ch = 0; ch < 2; ++ch)
        {
            for (uint32_t i = 0; i < frames; ++i)
            {
                finite = finite && std::isfinite (written[ch][i]);
                largestAdded = std::max (largestAdded, std::abs ((double) written[ch][i] - dryShare * dry[ch][i]));
            }
        }

        position += frames;
    }

    EXPECT_TRUE (finite);
    // At the defaults the rattle peaks about 40 dB under the drums; rounding alone stays far below this.
    EXPECT_GT (decibels (largestAdded), -80.0) << "no rattle added to the hits";
    EXPECT_EQ (host.warnings, 0) << (host.messages.empty() ? "" : host.messages.back());
}

INSTANTIATE_TEST_SUITE_P (Rates, ClapActivation, ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
                          [] (const auto& rate) { return std::to_string ((int) rate.param); });

TEST_F (ClapInstance, DeactivatedItActivatesAgainAtAnotherRateWithTheTailOfThatRate)
{
    auto* vst3Factory = BuiltPlugins::vst3Factory();
    ASSERT_NE (vst3Factory, nullptr) << "cannot load " << BuiltPlugins::vst3Binary();
    const auto* tail = instance.extension<clap_plugin_tail> (CLAP_EXT_TAIL);
    ASSERT_NE (tail, nullptr);

    StereoBuffers buffers (512);

    for (const auto& [rate, maxFrames] : { std::pair<double, uint32_t> { 48000.0, 512 }, { 96000.0, 64 }, { 44100.0, 256 } })
    {
        SCOPED_TRACE (rate);
        ASSERT_TRUE (instance.activate (rate, 1, maxFrames));
        ASSERT_TRUE (instance.startProcessing());

        auto peak = 0.0f;

        for (long long position = 0; position < (long long) (rate / 4); position += maxFrames)
        {
            buffers.fill (position, maxFrames);
            ASSERT_NE (instance.process (buffers.inputs(), buffers.outputs(), 2, maxFrames), CLAP_PROCESS_ERROR);

            for (uint32_t i = 0; i < maxFrames; ++i)
                peak = std::max (peak, std::abs (buffers.out[0][i]));
        }

        EXPECT_TRUE (std::isfinite (peak));
        EXPECT_GT (peak, 0.1f);

        // The tail the VST3 reports at the same rate.
        BareVst3::Instance vst3 (*vst3Factory);
        ASSERT_TRUE (vst3.isValid());
        ASSERT_TRUE (vst3.start (rate, (BareVst3::int32) maxFrames));
        EXPECT_EQ (tail->get (instance.get()), vst3.getProcessor().getTailSamples());
        EXPECT_GT (tail->get (instance.get()), (uint32_t) rate) << "about 1.5 s at the defaults";

        instance.deactivate();
    }
}

//==============================================================================
TEST_F (ClapInstance, ListsTheTwelveParametersInHostOrderWithTheirRangesAndDefaults)
{
    const auto infos = instance.parameterInfos();
    std::set<clap_id> distinct;

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& info = infos[(size_t) i];
        const auto& entry = ParameterTable::entries[(size_t) i];
        SCOPED_TRACE (entry.id);

        distinct.insert (info.id);
        EXPECT_EQ (info.name, entry.name);
        EXPECT_DOUBLE_EQ (info.minValue, entry.minValue);
        EXPECT_DOUBLE_EQ (info.maxValue, entry.maxValue);
        EXPECT_NEAR (info.defaultValue, entry.defaultValue, 1.0e-4 * std::abs (entry.maxValue));
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        EXPECT_EQ (info.flags & (CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_BYPASS), 0u);

        // A fresh instance holds the initial values (GAIN starts above its default).
        const auto value = instance.value (info.id);
        ASSERT_TRUE (value.has_value());
        EXPECT_NEAR (*value, entry.initialValue, 1.0e-4 * std::abs (entry.maxValue));

        const auto text = instance.text (info.id, *value);
        ASSERT_TRUE (text.has_value());
        EXPECT_EQ (*text, ClapPluginFacts::textWithUnit (BuiltPlugins::parameters[(size_t) i].initialText, entry.label));
    }

    EXPECT_EQ ((int) distinct.size(), parameterCount) << "every parameter has an id of its own";

    // Asking for a parameter that does not exist is refused, not answered.
    clap_id unknown = 0;

    while (distinct.count (unknown) != 0)
        ++unknown;

    double value = 0.0;
    char text[64] {};
    EXPECT_FALSE (instance.params->get_value (instance.get(), unknown, &value));
    EXPECT_FALSE (instance.params->value_to_text (instance.get(), unknown, 0.5, text, sizeof (text)));
    EXPECT_FALSE (instance.params->text_to_value (instance.get(), unknown, "0.5", &value));
    clap_param_info info {};
    EXPECT_FALSE (instance.params->get_info (instance.get(), (uint32_t) parameterCount, &info));
}

TEST_F (ClapInstance, ValuesPrintedAsTextReadBackAsTheSameValues)
{
    using namespace ParameterTable;

    // Values each text shows exactly (two decimals, three for the cut-offs), ends of the ranges among them.
    const std::vector<std::pair<Index, double>> values
    {
        { attack, 0.01 }, { attack, 8.0 }, { attack, 37.25 }, { attack, 100.0 },
        { release, 250.5 }, { release, 1000.0 },
        { lpPre, 10.0 }, { lpPre, 440.125 }, { lpPost, 5000.0 }, { lpPost, 20000.0 }, { hpPost, 123.5 },
        { roomSize, 0.0 }, { roomSize, 0.4 }, { damping, 1.0 }, { mix, 0.25 }, { width, 0.75 },
        { pan, 0.5 }, { pan, 0.0 }, { wet, 0.1 }, { wet, 1.0 },
        { gain, -12.0 }, { gain, -6.5 }, { gain, 0.0 }, { gain, 12.0 },
    };

    for (const auto& [index, value] : values)
    {
        const auto& entry = entries[(size_t) index];
        SCOPED_TRACE (std::string (entry.id) + " " + std::to_string (value));

        const auto text = instance.text (id (index), value);
        ASSERT_TRUE (text.has_value());
        EXPECT_EQ (*text, ClapPluginFacts::expectedText (entry, value));

        const auto readBack = instance.valueOf (id (index), *text);
        ASSERT_TRUE (readBack.has_value());
        EXPECT_NEAR (*readBack, value, 1.0e-6 * std::max (1.0, std::abs (value)));

        // The number alone, as a user types it, reads the same.
        char number[32] {};
        std::snprintf (number, sizeof (number), "%g", value);
        const auto typed = instance.valueOf (id (index), number);
        ASSERT_TRUE (typed.has_value());
        EXPECT_NEAR (*typed, value, 1.0e-6 * std::max (1.0, std::abs (value)));
    }
}

TEST_F (ClapInstance, TextThatIsNotUtf8IsReadSafelyOrRefused)
{
    // What a host with another encoding, or a broken one, may hand over: Latin-1, a
    // lone continuation byte, a sequence cut short, an overlong form. Each is either
    // refused or read as some finite value; nothing is read or written beyond it
    // (the sanitizer tree sees that).
    const std::string texts[]
    {
        "12\xb0",                                 // 12 and a Latin-1 degree sign
        "\x80}\x82\x82\x82\x82\x82\x82\x82\x82,\x82\x82n",
        "5\xe2\x82",
        "\xc0\xb1\xc0\xb2",
        std::string (300, '\xff'),
    };

    for (const auto& text : texts)
    {
        for (const auto parameterId : ids)
        {
            const auto value = instance.valueOf (parameterId, text);

            if (value.has_value())
            {
                EXPECT_TRUE (std::isfinite (*value));
            }
        }
    }
}

//==============================================================================
// A change of GAIN at a sample offset: with WET at 0 the output is the input times
// the gain, so each sample shows which gain it got.
namespace
{
    struct OffsetCase
    {
        const char* name;
        std::vector<std::pair<uint32_t, double>> gainChanges;   // offset, dB
    };

    void PrintTo (const OffsetCase& c, std::ostream* out)     { *out << c.name; }

    class ClapParameterEvents  : public ::testing::TestWithParam<OffsetCase> {};
}

TEST_P (ClapParameterEvents, TakeEffectAtTheirSampleOffsets)
{
    // GAIN glides to a new value rather than jumping to it, so an event's effect is
    // checked against a host that splits the block itself at each event's offset and
    // sends the event at the start of the part that follows: applied at its sample, it
    // gives the same output, sample for sample. Before the first event the output
    // stays as it was, and once the glide is over the last value holds.
    ASSERT_NE (BareClap::Module::factory(), nullptr) << BareClap::Module::loadError();
    constexpr uint32_t frames = 512;

    Host host;
    Instance whole (host), split (host);
    ASSERT_TRUE (whole.isValid() && split.isValid());
    const auto infos = whole.parameterInfos();
    ASSERT_EQ ((int) infos.size(), parameterCount);
    const auto wetId = infos[ParameterTable::wet].id, gainId = infos[ParameterTable::gain].id;

    StereoBuffers wholeBuffers (frames), splitBuffers (frames);

    for (auto* instance : { &whole, &split })
    {
        ASSERT_TRUE (instance->activate (48000.0, 1, frames));
        ASSERT_TRUE (instance->startProcessing());

        // A first block sets WET 0 and GAIN 0 dB: the output is then the input, scaled.
        instance->inputEvents.addValue (wetId, 0, 0.0);
        instance->inputEvents.addValue (gainId, 0, 0.0);
        wholeBuffers.fill (0, frames);
        ASSERT_NE (instance->process (wholeBuffers.inputs(), wholeBuffers.outputs(), 2, frames), CLAP_PROCESS_ERROR);
    }

    for (auto* buffers : { &wholeBuffers, &splitBuffers })
        for (int ch = 0; ch < 2; ++ch)
            for (uint32_t i = 0; i < frames; ++i)
                buffers->in[(size_t) ch][i] = 0.25f + 0.5f * (float) i / frames;

    const auto& changes = GetParam().gainChanges;

    for (const auto& [offset, gainDb] : changes)
        whole.inputEvents.addValue (gainId, offset, gainDb);

    ASSERT_NE (whole.process (wholeBuffers.inputs(), wholeBuffers.outputs(), 2, frames), CLAP_PROCESS_ERROR);

    for (uint32_t partStart = 0; partStart < frames;)
    {
        auto partEnd = frames;

        for (const auto& [offset, gainDb] : changes)
        {
            if (offset == partStart)
                split.inputEvents.addValue (gainId, 0, gainDb);
            else if (offset > partStart)
                partEnd = std::min (partEnd, offset);
        }

        std::array<float*, 2> in  { splitBuffers.in[0].data() + partStart, splitBuffers.in[1].data() + partStart };
        std::array<float*, 2> out { splitBuffers.out[0].data() + partStart, splitBuffers.out[1].data() + partStart };
        ASSERT_NE (split.process (in.data(), out.data(), 2, partEnd - partStart), CLAP_PROCESS_ERROR);
        partStart = partEnd;
    }

    const auto firstOffset = changes.front().first;

    for (int ch = 0; ch < 2; ++ch)
    {
        for (uint32_t i = 0; i < frames; ++i)
            ASSERT_EQ (wholeBuffers.out[(size_t) ch][i], splitBuffers.out[(size_t) ch][i]) << "channel " << ch << ", sample " << i;

        for (uint32_t i = 0; i < firstOffset; ++i)
            ASSERT_NEAR (wholeBuffers.out[(size_t) ch][i], wholeBuffers.in[(size_t) ch][i], 1.0e-5) << "sample " << i;

        // From its offset on, the output leaves the old gain behind.
        EXPECT_GT (std::abs (wholeBuffers.out[(size_t) ch][frames - 1] - wholeBuffers.in[(size_t) ch][frames - 1]), 1.0e-4);
    }

    // The last change holds once the glide is over (well within a tenth of a second).
    const auto lastGainDb = changes.back().second;

    for (int block = 0; block < 10; ++block)
        ASSERT_NE (whole.process (wholeBuffers.inputs(), wholeBuffers.outputs(), 2, frames), CLAP_PROCESS_ERROR);

    EXPECT_NEAR (wholeBuffers.out[0][0], wholeBuffers.in[0][0] * std::pow (10.0, lastGainDb / 20.0), 1.0e-5);
    EXPECT_NEAR (*whole.value (gainId), lastGainDb, 1.0e-5);
}

INSTANTIATE_TEST_SUITE_P (Offsets, ClapParameterEvents, ::testing::Values (
    OffsetCase { "AtTheStart",        { { 0, -12.0 } } },
    OffsetCase { "AfterOneSample",    { { 1, -12.0 } } },
    OffsetCase { "InTheMiddle",       { { 200, 6.0 } } },
    OffsetCase { "AtTheLastSample",   { { 511, -6.0 } } },
    OffsetCase { "ThreeInOneBlock",   { { 100, -6.0 }, { 300, 6.0 }, { 301, -12.0 } } },
    OffsetCase { "TwoAtOneOffset",    { { 64, 6.0 }, { 64, -3.0 } } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (ClapInstance, FlushHandsOverChangesWhileNotProcessing)
{
    using namespace ParameterTable;

    // Inactive: on the main thread.
    setValues (instance, { { mix, 0.5 } });
    EXPECT_NEAR (*instance.value (id (mix)), 0.5, 1.0e-6);

    // Active but not processing: on the audio thread.
    ASSERT_TRUE (instance.activate (48000.0, 1, 512));
    setValues (instance, { { release, 300.0 }, { gain, -3.0 } });
    EXPECT_NEAR (*instance.value (id (release)), 300.0, 1.0e-3);
    EXPECT_NEAR (*instance.value (id (gain)), -3.0, 1.0e-5);

    // The changed values are what the state then holds.
    const auto saved = instance.saveState();
    ASSERT_TRUE (saved.has_value());
    EXPECT_NE (*saved, BuiltPlugins::freshState());
}

//==============================================================================
TEST_F (ClapInstance, FreshStateIsTheBlobTheVst3Saves)
{
    auto* vst3Factory = BuiltPlugins::vst3Factory();
    ASSERT_NE (vst3Factory, nullptr) << "cannot load " << BuiltPlugins::vst3Binary();
    BareVst3::Instance vst3 (*vst3Factory);
    ASSERT_TRUE (vst3.isValid());

    const auto saved = instance.saveState();
    ASSERT_TRUE (saved.has_value());
    EXPECT_EQ (*saved, BuiltPlugins::freshState());
    EXPECT_EQ (*saved, processorBlobOf (vst3.getState()));
}

TEST_F (ClapInstance, SavedStateLoadsIntoAFreshInstanceAndSavesTheSameBytes)
{
    using namespace ParameterTable;
    setValues (instance, { { attack, 20.0 }, { lpPost, 5000.0 }, { roomSize, 0.4 }, { pan, 0.3 }, { gain, -4.5 } });

    // Streams that take and give a few bytes a call, as some hosts' do.
    const auto saved = instance.saveState (7);
    ASSERT_TRUE (saved.has_value());

    // Each instance has a host of its own, as CLAP hosts give every plug-in its clap_host.
    Host freshHost;
    Instance fresh (freshHost);
    ASSERT_TRUE (fresh.isValid());
    ASSERT_TRUE (fresh.loadState (*saved, 1));

    const auto savedAgain = fresh.saveState();
    ASSERT_TRUE (savedAgain.has_value());
    EXPECT_EQ (*savedAgain, *saved);

    // The state keeps normalised values in single precision: a cut-off comes back
    // to within its rounding, not bit for bit.
    for (int i = 0; i < parameterCount; ++i)
    {
        const auto held = *instance.value (ids[(size_t) i]);
        EXPECT_NEAR (*fresh.value (ids[(size_t) i]), held, 1.0e-6 * std::max (1.0, std::abs (held))) << entries[(size_t) i].id;
    }
}

TEST_F (ClapInstance, StatesMoveBetweenTheVst3AndTheClap)
{
    using namespace ParameterTable;
    auto* vst3Factory = BuiltPlugins::vst3Factory();
    ASSERT_NE (vst3Factory, nullptr) << "cannot load " << BuiltPlugins::vst3Binary();

    // A state the VST3 saved, with three values moved, loaded into the CLAP.
    {
        BareVst3::Instance vst3 (*vst3Factory);
        ASSERT_TRUE (vst3.isValid());
        ASSERT_EQ (vst3.setState (VstStateFraming::frameAsVst3State (BuiltPlugins::frameState ("<ONDRAVELL MIX=\"0.5\" WET=\"0.25\" PAN=\"0.75\"/>"))),
                   BareVst3::kResultTrue);
        const auto blob = processorBlobOf (vst3.getState());
        ASSERT_FALSE (blob.empty());

        ASSERT_TRUE (instance.loadState (blob));
        EXPECT_NEAR (*instance.value (id (mix)), 0.5, 1.0e-6);
        EXPECT_NEAR (*instance.value (id (wet)), 0.25, 1.0e-6);
        EXPECT_NEAR (*instance.value (id (pan)), 0.75, 1.0e-6);
        EXPECT_EQ (instance.saveState(), blob);
    }

    // And the CLAP's state, changed again, loaded into the VST3.
    setValues (instance, { { release, 400.0 }, { hpPost, 900.0 } });
    const auto clapState = instance.saveState();
    ASSERT_TRUE (clapState.has_value());

    BareVst3::Instance vst3 (*vst3Factory);
    ASSERT_TRUE (vst3.isValid());
    ASSERT_EQ (vst3.setState (VstStateFraming::frameAsVst3State (*clapState)), BareVst3::kResultTrue);
    EXPECT_EQ (processorBlobOf (vst3.getState()), *clapState);
}

TEST_F (ClapInstance, AStateItCannotReadLeavesTheLastGoodOne)
{
    using namespace ParameterTable;
    setValues (instance, { { mix, 0.5 } });
    const auto good = instance.saveState();
    ASSERT_TRUE (good.has_value());

    const std::vector<std::pair<const char*, std::string>> damaged
    {
        { "empty", {} },
        { "cut in half", good->substr (0, good->size() / 2) },
        { "another magic", "XXXX" + good->substr (4) },
        { "a length beyond the data", good->substr (0, 4) + std::string ("\xff\xff\xff\x7f", 4) + good->substr (8) },
        { "not a state", BuiltPlugins::frameState ("<OTHER MIX=\"0.9\"/>") },
    };

    for (const auto& [name, bytes] : damaged)
    {
        SCOPED_TRACE (name);
        instance.loadState (bytes);
        EXPECT_EQ (instance.saveState(), good);
        EXPECT_NEAR (*instance.value (id (mix)), 0.5, 1.0e-6);
    }
}
