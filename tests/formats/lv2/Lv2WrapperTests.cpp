/*
    The LV2 wrapper driven as an LV2 host drives it, through its entry point:
    control ports reaching the parameters, hostile port values, any call length
    and sample rate, unconnected and in-place ports, and the saved state,
    including what the 1.0.0 bundle saved.
*/

#include "formats/lv2/Lv2PluginInstance.h"
#include "formats/lv2/Lv2Ports.h"
#include "plugin/parameters/CustomAudioParameters.h"
#include "support/AllocationCounter.h"
#include "support/DrumHits.h"
#include "support/Lv2TestHost.h"
#include "support/NonFinite.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// Xlib last: its macros (None, Bool, Status) must not meet JUCE's headers.
#include <X11/Xlib.h>


namespace
{
    using Host = Lv2TestHost;

    /** One instance with ports of its own, as a host lays them out. */
    class Instance
    {
    public:
        Instance (Host& host, double sampleRate)
        {
            descriptor = lv2_descriptor (0);
            handle = descriptor->instantiate (descriptor, sampleRate, "", host.getFeatures());

            for (size_t i = 0; i < ParameterTable::entries.size(); ++i)
            {
                controls[i] = (float) ParameterTable::entries[i].initialValue;
                connect (Lv2Ports::controlPort ((int) i), &controls[i]);
            }
        }

        ~Instance()
        {
            if (handle != nullptr)
                descriptor->cleanup (handle);
        }

        void connect (uint32_t port, void* location)   { descriptor->connect_port (handle, port, location); }

        void connectAudio (std::vector<float>& inLeft, std::vector<float>& inRight,
                           std::vector<float>& outLeft, std::vector<float>& outRight)
        {
            connect (Lv2Ports::firstAudioInput,      inLeft.data());
            connect (Lv2Ports::firstAudioInput + 1,  inRight.data());
            connect (Lv2Ports::firstAudioOutput,     outLeft.data());
            connect (Lv2Ports::firstAudioOutput + 1, outRight.data());
        }

        float& control (int parameter)   { return controls[(size_t) parameter]; }

        juce::AudioProcessor& processor()   { return static_cast<Lv2PluginInstance*> (handle)->getProcessor(); }

        float plainValue (int parameter)
        {
            auto* p = processor().getParameters()[parameter];

            if (auto* linear = dynamic_cast<CustomAudioParameterFloat*> (p))
                return linear->value.get();

            return (float) dynamic_cast<CustomAudioParameterDoubleLog*> (p)->value.get();
        }

        const LV2_State_Interface& state() const
        {
            return *static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        }

        const LV2_Descriptor* descriptor = nullptr;
        LV2_Handle handle = nullptr;

    private:
        std::array<float, ParameterTable::numParameters> controls {};
    };

    bool allFinite (const std::vector<float>& samples)
    {
        return std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
    }

    /** A saved state as a host keeps it: key to type and bytes. */
    struct SavedState
    {
        struct Value { uint32_t type; std::vector<char> bytes; };
        std::map<uint32_t, Value> values;

        static LV2_State_Status store (LV2_State_Handle handle, uint32_t key, const void* value,
                                       size_t size, uint32_t type, uint32_t)
        {
            auto* data = static_cast<const char*> (value);
            static_cast<SavedState*> (handle)->values[key] = { type, std::vector<char> (data, data + size) };
            return LV2_STATE_SUCCESS;
        }

        static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
        {
            auto& values = static_cast<SavedState*> (handle)->values;
            const auto found = values.find (key);

            if (found == values.end())
                return nullptr;

            *size = found->second.bytes.size();
            *type = found->second.type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return found->second.bytes.data();
        }
    };

    // The text the 1.0.0 bundle (JUCE's LV2 wrapper) stored for a session in which
    // RELEASE, WET, ROOM_SIZE, MIX and LP_POST had been changed, as Ardour saved it.
    std::string legacyStateStringFromFixture()
    {
        std::ifstream file (ONDRAVELL_LV2_LEGACY_STATE);
        std::stringstream text;
        text << file.rdbuf();

        const std::regex stateString (R"re(:StateString>\s+"([^"]+)")re");
        std::smatch match;
        const auto turtle = text.str();
        return std::regex_search (turtle, match, stateString) ? match[1].str() : std::string();
    }
}

//==============================================================================
TEST (Lv2Wrapper, ControlPortsReachTheParametersInPlainUnits)
{
    struct Case { int parameter; float port; float expected; };

    const Case cases[] =
    {
        { ParameterTable::attack,    20.0f,    20.0f },
        { ParameterTable::release, 2000.0f,  2000.0f },   // beyond the knob, as typed values may be
        { ParameterTable::lpPre,    300.0f,   300.0f },   // logarithmic
        { ParameterTable::lpPost, 50000.0f, 20000.0f },   // a logarithmic one keeps to its range
        { ParameterTable::gain,      -6.0f,    -6.0f },
        { ParameterTable::pan,        0.25f,    0.25f },
    };

    Host host;
    Instance instance (host, 48000.0);
    std::vector<float> inL (64), inR (64), outL (64), outR (64);
    instance.connectAudio (inL, inR, outL, outR);
    instance.descriptor->activate (instance.handle);

    for (const auto& c : cases)
        instance.control (c.parameter) = c.port;

    instance.descriptor->run (instance.handle, 64);

    for (const auto& c : cases)
        EXPECT_NEAR (instance.plainValue (c.parameter), c.expected, std::abs (c.expected) * 1.0e-5f)
            << ParameterTable::entries[(size_t) c.parameter].id;

    // A value the host leaves alone is not handed on again: a change made another
    // way (the editor, a restored state) stands until the port itself changes.
    instance.processor().getParameters()[ParameterTable::attack]->setValue (0.5f);
    instance.descriptor->run (instance.handle, 64);
    EXPECT_NEAR (instance.plainValue (ParameterTable::attack), 50.005f, 1.0e-3f);

    instance.control (ParameterTable::attack) = 30.0f;
    instance.descriptor->run (instance.handle, 64);
    EXPECT_NEAR (instance.plainValue (ParameterTable::attack), 30.0f, 1.0e-4f);

    instance.descriptor->deactivate (instance.handle);
}

TEST (Lv2Wrapper, HostileValuesLengthsAndPortsGiveFiniteOutputWithoutAllocating)
{
    const float hostileValues[] = { notANumber, infinity, -infinity, 1.0e30f, -1.0e30f, 0.0f };
    const uint32_t lengths[] = { 1, 7, 64, 511, 4096, 4097, 8192 };
    constexpr uint32_t longest = 8192;

    Host host (512);   // shorter than some calls: those run in pieces
    Instance instance (host, 44100.0);

    const auto hits = drumHits (1, (int) longest, 2000, 300.0f);
    std::vector<float> inL (hits.getReadPointer (0), hits.getReadPointer (0) + longest), inR (inL), outL (longest), outR (longest);
    instance.connectAudio (inL, inR, outL, outR);
    instance.descriptor->activate (instance.handle);
    instance.descriptor->run (instance.handle, 64);

    for (auto value : hostileValues)
    {
        for (int parameter = 0; parameter < ParameterTable::numParameters; ++parameter)
            instance.control (parameter) = value;

        for (auto length : lengths)
        {
            ScopedAllocationCounter allocations;
            instance.descriptor->run (instance.handle, length);

            const auto count = allocations.getCount();

            if (ScopedAllocationCounter::isAvailable)
            {
                EXPECT_EQ (count, 0u) << "value " << value << ", length " << length;
            }

            EXPECT_TRUE (allFinite (outL) && allFinite (outR)) << "value " << value << ", length " << length;
        }
    }

    // In place, with the inputs' buffers as outputs.
    instance.connect (Lv2Ports::firstAudioOutput, inL.data());
    instance.connect (Lv2Ports::firstAudioOutput + 1, inR.data());
    instance.descriptor->run (instance.handle, longest);
    EXPECT_TRUE (allFinite (inL) && allFinite (inR));

    // Ports the host never connected, audio and control alike.
    for (uint32_t port = 0; port < Lv2Ports::numPorts; ++port)
        instance.connect (port, nullptr);

    instance.descriptor->run (instance.handle, 256);
    instance.connect (Lv2Ports::firstAudioOutput, outL.data());
    instance.descriptor->run (instance.handle, 256);
    EXPECT_TRUE (allFinite (outL));

    instance.descriptor->deactivate (instance.handle);
}

TEST (Lv2Wrapper, NoSwitchAtSevenAndEightAndTheReadoutsShowTheRattleAndNoLatency)
{
    Host host;
    Instance instance (host, 48000.0);
    const auto hits = drumHits (1, 4800, 1200, 400.0f);
    std::vector<float> inL (hits.getReadPointer (0), hits.getReadPointer (0) + 4800), inR (inL), outL (4800), outR (4800);
    instance.connectAudio (inL, inR, outL, outR);
    instance.control (ParameterTable::wet) = 1.0f;

    // Where the 1.0.0 bundle had its switches: event ports, as a host connects them.
    struct { LV2_Atom_Sequence sequence; char space[256]; } eventsIn {}, eventsOut {};
    eventsIn.sequence.atom = { sizeof (LV2_Atom_Sequence_Body), host.map (LV2_ATOM__Sequence) };
    eventsOut.sequence.atom = { sizeof (eventsOut.space), 0 };
    instance.connect (7, &eventsIn);
    instance.connect (8, &eventsOut);

    float rattleLevel = 1.0e9f, latency = 1.0e9f;
    instance.connect (Lv2Ports::rattleLevel, &rattleLevel);
    instance.connect (Lv2Ports::latency, &latency);
    instance.descriptor->activate (instance.handle);
    instance.descriptor->run (instance.handle, 4800);

    // It processes, and the ports beside 7 and 8 are the parameters'.
    EXPECT_NE (outL, inL);
    EXPECT_EQ (Lv2Ports::controlPort (ParameterTable::lpPre), 6u);
    EXPECT_EQ (Lv2Ports::controlPort (ParameterTable::lpPost), 9u);
    EXPECT_NEAR (instance.plainValue (ParameterTable::lpPost), 7000.0f, 0.01f);

    // The output an empty sequence; the readouts: no latency, the rattle of the hits.
    EXPECT_EQ (eventsOut.sequence.atom.type, host.map (LV2_ATOM__Sequence));
    EXPECT_EQ (eventsOut.sequence.atom.size, sizeof (LV2_Atom_Sequence_Body));
    EXPECT_EQ (latency, 0.0f);
    EXPECT_GT (rattleLevel, Lv2Ports::rattleLevelFloorDecibels + 20.0f);
    EXPECT_LE (rattleLevel, Lv2Ports::rattleLevelCeilingDecibels);

    // Silence lets the meter fall back to its floor.
    std::fill (inL.begin(), inL.end(), 0.0f);
    std::fill (inR.begin(), inR.end(), 0.0f);

    for (int call = 0; call < 80; ++call)
        instance.descriptor->run (instance.handle, 4800);

    EXPECT_EQ (rattleLevel, Lv2Ports::rattleLevelFloorDecibels);
    instance.descriptor->deactivate (instance.handle);
}

TEST (Lv2Wrapper, TheRattleMeterLeavesOutTheDryInputAtAnyGain)
{
    // With no wet share the output is the input at the gain alone: loud, and none of it
    // rattle. A meter that took away the wrong share of the input would read it.
    for (const auto gainDecibels : { -12.0f, 0.0f, 12.0f })
    {
        SCOPED_TRACE (gainDecibels);
        Host host;
        Instance instance (host, 48000.0);
        const auto hits = drumHits (1, 4800, 1200, 400.0f);
        std::vector<float> inL (hits.getReadPointer (0), hits.getReadPointer (0) + 4800), inR (inL), outL (4800), outR (4800);
        instance.connectAudio (inL, inR, outL, outR);
        instance.control (ParameterTable::wet) = 0.0f;
        instance.control (ParameterTable::gain) = gainDecibels;

        float rattleLevel = 1.0e9f;
        instance.connect (Lv2Ports::rattleLevel, &rattleLevel);
        instance.descriptor->activate (instance.handle);
        instance.descriptor->run (instance.handle, 4800);

        const auto loudest = *std::max_element (outL.begin(), outL.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_GT (std::abs (loudest), 0.1f);
        EXPECT_EQ (rattleLevel, Lv2Ports::rattleLevelFloorDecibels);
        instance.descriptor->deactivate (instance.handle);
    }
}

TEST (Lv2Wrapper, AHostThatLeavesEveryControlAtZeroGetsTheDefaults)
{
    // As ecasound runs "-elv2:URI" with no values: every control port 0.
    Host host;
    Instance instance (host, 48000.0);

    for (int parameter = 0; parameter < ParameterTable::numParameters; ++parameter)
        instance.control (parameter) = 0.0f;

    instance.descriptor->run (instance.handle, 0);

    for (int parameter = 0; parameter < ParameterTable::numParameters; ++parameter)
        EXPECT_NEAR (instance.plainValue (parameter), ParameterTable::entries[(size_t) parameter].initialValue, 1.0e-3)
            << ParameterTable::entries[(size_t) parameter].id;

    // A value given later counts, and only that one.
    instance.control (ParameterTable::wet) = 0.3f;
    instance.descriptor->run (instance.handle, 0);
    EXPECT_NEAR (instance.plainValue (ParameterTable::wet), 0.3f, 1.0e-6f);
    EXPECT_NEAR (instance.plainValue (ParameterTable::lpPre), 100.0f, 1.0e-3f);

    // Zeros beside a value the host did give are values too.
    Instance given (host, 48000.0);

    for (int parameter = 0; parameter < ParameterTable::numParameters; ++parameter)
        given.control (parameter) = parameter == ParameterTable::release ? 200.0f : 0.0f;

    given.descriptor->run (given.handle, 0);
    EXPECT_NEAR (given.plainValue (ParameterTable::release), 200.0f, 1.0e-3f);
    EXPECT_NEAR (given.plainValue (ParameterTable::wet), 0.0f, 1.0e-6f);
    EXPECT_NEAR (given.plainValue (ParameterTable::lpPre), 10.0f, 1.0e-3f);
}

TEST (Lv2Wrapper, EveryRateFromOneKilohertzUpRunsInALoopOfInstances)
{
    const double rates[] = { 1000.0, 8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 768000.0 };

    for (auto rate : rates)
    {
        for (int round = 0; round < 3; ++round)
        {
            Host host (round == 0 ? 0 : 256);
            Instance instance (host, rate);
            const auto hits = drumHits (1, 4096, 1000, 200.0f);
            std::vector<float> inL (hits.getReadPointer (0), hits.getReadPointer (0) + 4096), inR (inL), outL (4096), outR (4096);
            instance.connectAudio (inL, inR, outL, outR);
            instance.control (ParameterTable::wet) = 1.0f;
            instance.descriptor->activate (instance.handle);
            instance.descriptor->run (instance.handle, 4096);
            instance.descriptor->deactivate (instance.handle);

            EXPECT_TRUE (allFinite (outL) && allFinite (outR)) << rate;

            // The chain runs at every usable rate: the wet signal is not the input.
            EXPECT_NE (outL, inL) << rate;
        }
    }
}

TEST (Lv2Wrapper, SavedStateRestoresAndRulesUntilAPortChanges)
{
    Host host;
    SavedState saved;

    {
        Instance instance (host, 48000.0);
        instance.control (ParameterTable::release) = 250.0f;
        instance.control (ParameterTable::lpPost) = 5000.0f;
        instance.descriptor->run (instance.handle, 0);
        ASSERT_EQ (instance.state().save (instance.handle, SavedState::store, &saved, 0, nullptr), LV2_STATE_SUCCESS);
    }

    ASSERT_EQ (saved.values.size(), 1u);
    EXPECT_EQ (saved.values.begin()->second.type, host.map (LV2_ATOM__Chunk));

    Instance restored (host, 48000.0);
    restored.descriptor->run (restored.handle, 0);
    ASSERT_EQ (restored.state().restore (restored.handle, SavedState::retrieve, &saved, 0, nullptr), LV2_STATE_SUCCESS);
    restored.descriptor->run (restored.handle, 0);

    EXPECT_NEAR (restored.plainValue (ParameterTable::release), 250.0f, 1.0e-3f);
    EXPECT_NEAR (restored.plainValue (ParameterTable::lpPost), 5000.0f, 1.0e-2f);

    restored.control (ParameterTable::release) = 100.0f;
    restored.descriptor->run (restored.handle, 0);
    EXPECT_NEAR (restored.plainValue (ParameterTable::release), 100.0f, 1.0e-3f);

    // Nothing to restore, or the wrong kind of data: an error, and the values stay.
    SavedState empty, wrongType;
    wrongType.values[host.map (Lv2Uris::stateBlob)] = { host.map (LV2_ATOM__Int), { 0, 0, 0, 0 } };
    EXPECT_EQ (restored.state().restore (restored.handle, SavedState::retrieve, &empty, 0, nullptr), LV2_STATE_ERR_NO_PROPERTY);
    EXPECT_EQ (restored.state().restore (restored.handle, SavedState::retrieve, &wrongType, 0, nullptr), LV2_STATE_ERR_BAD_TYPE);
    EXPECT_NEAR (restored.plainValue (ParameterTable::release), 100.0f, 1.0e-3f);
}

TEST (Lv2Wrapper, StateSavedByTheFirstReleaseRestoresItsValues)
{
    const auto text = legacyStateStringFromFixture();
    ASSERT_FALSE (text.empty()) << "no StateString in " << ONDRAVELL_LV2_LEGACY_STATE;

    Host host;
    SavedState saved;
    saved.values[host.map (Lv2Uris::legacyStateString)] = { host.map (LV2_ATOM__String), std::vector<char> (text.begin(), text.end()) };
    saved.values[host.map (Lv2Uris::legacyStateString)].bytes.push_back (0);

    Instance instance (host, 44100.0);
    instance.descriptor->run (instance.handle, 0);
    ASSERT_EQ (instance.state().restore (instance.handle, SavedState::retrieve, &saved, 0, nullptr), LV2_STATE_SUCCESS);
    instance.descriptor->run (instance.handle, 0);

    // The values the fixture's session had changed, and a default it had not.
    EXPECT_NEAR (instance.plainValue (ParameterTable::release), 250.0f, 0.05f);
    EXPECT_NEAR (instance.plainValue (ParameterTable::wet), 0.5f, 1.0e-4f);
    EXPECT_NEAR (instance.plainValue (ParameterTable::roomSize), 0.4f, 1.0e-4f);
    EXPECT_NEAR (instance.plainValue (ParameterTable::mix), 0.3f, 1.0e-4f);
    EXPECT_NEAR (instance.plainValue (ParameterTable::lpPost), 5000.0f, 0.5f);
    EXPECT_NEAR (instance.plainValue (ParameterTable::attack), 8.0f, 1.0e-4f);
}

TEST (Lv2Wrapper, LegacyStateTextThatIsNotJucesBase64IsIgnored)
{
    // Found by the Lv2StateFuzzer: JUCE reads the text as UTF-8 past the end of a
    // broken sequence, and allocates whatever size the prefix claims.
    const std::string texts[] = { "320.VMjLgbS\xf4", "-1.VMjLgbS....", "99999999.VMjL", ".VMjL", "12" };

    Host host;
    Instance instance (host, 44100.0);
    instance.control (ParameterTable::release) = 123.0f;
    instance.descriptor->run (instance.handle, 0);

    for (const auto& text : texts)
    {
        SavedState saved;
        saved.values[host.map (Lv2Uris::legacyStateString)] = { host.map (LV2_ATOM__String), std::vector<char> (text.begin(), text.end()) };
        instance.state().restore (instance.handle, SavedState::retrieve, &saved, 0, nullptr);
        EXPECT_NEAR (instance.plainValue (ParameterTable::release), 123.0f, 1.0e-3f) << text;
    }
}

//==============================================================================
namespace
{
    /** What a host's side of the UI hears: port writes, touches and the size asked for. */
    struct UiHost
    {
        struct Write { uint32_t port; float value; };
        struct Touch { uint32_t port; bool grabbed; };

        std::vector<Write> writes;
        std::vector<Touch> touches;
        int width = 0, height = 0;

        static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        {
            if (format == 0 && size == sizeof (float))
                static_cast<UiHost*> (controller)->writes.push_back ({ port, *static_cast<const float*> (buffer) });
        }

        static void touch (LV2UI_Feature_Handle handle, uint32_t port, bool grabbed)
        {
            static_cast<UiHost*> (handle)->touches.push_back ({ port, grabbed });
        }

        static int resize (LV2UI_Feature_Handle handle, int w, int h)
        {
            static_cast<UiHost*> (handle)->width = w;
            static_cast<UiHost*> (handle)->height = h;
            return 0;
        }
    };
}

namespace
{
    /** The host's window the UI embeds in, mapped on the test's display, for one test. */
    struct ParentWindow
    {
        ParentWindow()
            : display (XOpenDisplay (nullptr))
        {
            if (display == nullptr)
                return;

            window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 486, 465, 0, 0, 0);
            XMapWindow (display, window);
            XSync (display, False);
        }

        ~ParentWindow()
        {
            if (display == nullptr)
                return;

            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }

        Display* const display;
        Window window = 0;

        JUCE_DECLARE_NON_COPYABLE (ParentWindow)
    };
}

TEST (Lv2WrapperUi, ChangesReachTheHostsPortsInsideTouchesAndTheHostsChangesReachTheParameters)
{
    const ParentWindow parentWindow;

    if (parentWindow.display == nullptr)
        GTEST_SKIP() << "no X display";

    const auto parent = parentWindow.window;

    {
        Host host;
        Instance instance (host, 48000.0);
        UiHost uiHost;

        LV2UI_Touch touch { &uiHost, UiHost::touch };
        LV2UI_Resize resize { &uiHost, UiHost::resize };
        const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
        const LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, instance.handle };
        const LV2_Feature touchFeature { LV2_UI__touch, &touch };
        const LV2_Feature resizeFeature { LV2_UI__resize, &resize };
        const LV2_Feature* features[] = { &parentFeature, &instanceFeature, &touchFeature, &resizeFeature, nullptr };

        const auto* ui = lv2ui_descriptor (0);
        ASSERT_NE (ui, nullptr);
        EXPECT_EQ (lv2ui_descriptor (1), nullptr);

        LV2UI_Widget widget = nullptr;
        auto* handle = ui->instantiate (ui, Lv2Uris::plugin, "", UiHost::write, &uiHost, &widget, features);
        ASSERT_NE (handle, nullptr);
        EXPECT_NE (widget, nullptr);
        EXPECT_EQ (uiHost.width, 486);
        EXPECT_EQ (uiHost.height, 465);

        const auto* idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
        ASSERT_NE (idle, nullptr);
        EXPECT_EQ (idle->idle (handle), 0);

        // A knob's drag, as the editor reports it to the processor.
        auto* release = instance.processor().getParameters()[ParameterTable::release];
        release->beginChangeGesture();
        release->setValueNotifyingHost (0.25f);
        release->endChangeGesture();

        const auto releasePort = Lv2Ports::controlPort (ParameterTable::release);
        ASSERT_EQ (uiHost.touches.size(), 2u);
        EXPECT_EQ (uiHost.touches[0].port, releasePort);
        EXPECT_TRUE (uiHost.touches[0].grabbed);
        EXPECT_EQ (uiHost.touches[1].port, releasePort);
        EXPECT_FALSE (uiHost.touches[1].grabbed);
        ASSERT_EQ (uiHost.writes.size(), 1u);
        EXPECT_EQ (uiHost.writes[0].port, releasePort);
        EXPECT_NEAR (uiHost.writes[0].value, 0.01f + (1000.0f - 0.01f) * 0.25f, 1.0e-2f);

        // The host's first report of a port is its view only: where the parameter
        // holds another value (a restored state), the UI tells the host that one.
        const float hostsFirstValue = 5000.0f;
        const auto lpPostPort = Lv2Ports::controlPort (ParameterTable::lpPost);
        ui->port_event (handle, lpPostPort, sizeof (float), 0, &hostsFirstValue);
        idle->idle (handle);
        EXPECT_NEAR (instance.plainValue (ParameterTable::lpPost), 7000.0f, 0.5f);
        ASSERT_EQ (uiHost.writes.size(), 2u);
        EXPECT_EQ (uiHost.writes[1].port, lpPostPort);
        EXPECT_NEAR (uiHost.writes[1].value, 7000.0f, 0.5f);

        // A change the host makes then shows on the knob through the parameter, and
        // is not written back.
        const float hostsChange = 3000.0f;
        ui->port_event (handle, lpPostPort, sizeof (float), 0, &hostsChange);
        idle->idle (handle);
        EXPECT_NEAR (instance.plainValue (ParameterTable::lpPost), 3000.0f, 0.5f);
        EXPECT_EQ (uiHost.writes.size(), 2u);

        // Other kinds of port events are not the UI's to follow.
        const float hostValue = 5.0f;
        ui->port_event (handle, Lv2Ports::rattleLevel, sizeof (float), 0, &hostValue);
        ui->port_event (handle, Lv2Ports::controlPort (ParameterTable::gain), 2, 0, &hostValue);
        EXPECT_NEAR (instance.plainValue (ParameterTable::gain), 1.0f, 1.0e-6f);

        idle->idle (handle);
        ui->cleanup (handle);

        // Without the processor or a window to live in there is no UI.
        const LV2_Feature* noInstance[] = { &parentFeature, nullptr };
        EXPECT_EQ (ui->instantiate (ui, Lv2Uris::plugin, "", UiHost::write, &uiHost, &widget, noInstance), nullptr);
    }

}

TEST (Lv2WrapperUi, OpeningAndReopeningWritesNothingTheHostAlreadyHolds)
{
    const ParentWindow parentWindow;

    if (parentWindow.display == nullptr)
        GTEST_SKIP() << "no X display";

    const auto parent = parentWindow.window;

    {
        Host host;
        Instance instance (host, 48000.0);

        // The host's controls, as a session it reopens left them: the port values
        // reach the parameters through their mappings (the logarithmic ones round).
        instance.control (ParameterTable::release) = 250.0f;
        instance.control (ParameterTable::lpPost) = 5000.0f;
        instance.descriptor->run (instance.handle, 0);

        const auto* ui = lv2ui_descriptor (0);
        const auto* idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
        const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
        const LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, instance.handle };
        const LV2_Feature* features[] = { &parentFeature, &instanceFeature, nullptr };

        for (int opening = 0; opening < 2; ++opening)
        {
            UiHost uiHost;
            LV2UI_Widget widget = nullptr;
            auto* handle = ui->instantiate (ui, Lv2Uris::plugin, "", UiHost::write, &uiHost, &widget, features);
            ASSERT_NE (handle, nullptr);

            // As hosts do after instantiating a UI: every port's value, then idle calls.
            for (int parameter = 0; parameter < ParameterTable::numParameters; ++parameter)
                ui->port_event (handle, Lv2Ports::controlPort (parameter), sizeof (float), 0, &instance.control (parameter));

            for (int i = 0; i < 5; ++i)
                idle->idle (handle);

            std::vector<std::string> written;

            for (const auto& write : uiHost.writes)
                written.push_back (std::to_string (write.port) + "=" + std::to_string (write.value));

            EXPECT_TRUE (written.empty()) << "opening " << opening << " wrote " << ::testing::PrintToString (written);
            ui->cleanup (handle);
        }
    }

}
