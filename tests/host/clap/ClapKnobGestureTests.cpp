/*
    The built Ondravell.clap's editor turned by the real pointer (XTest) in a CLAP
    host of our own that plays: each turn of the host's loop runs the plug-in's
    timers and descriptors, then one block on the audio thread, and reads what the
    plug-in sent back in it. A drag of a knob must reach the host as one gesture
    around its value changes, a double-click's reset as a change inside a gesture,
    as hosts need them to record touch and latch automation.

    Where the knob sits comes from the editor's layout, read when the build is
    configured (CMakeLists.txt); no JUCE runs in this host.
*/

#include "BareClapHost.h"
#include "XTestUser.h"
#include "parameters/ParameterEntries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using BareClap::Host;
using BareClap::Instance;

namespace
{
    // The "release" knob: a whole turn per dragDistance pixels, in steps of its interval.
    struct KnobPlace
    {
        int x, y, side, dragDistance;
        double interval;
    };

    constexpr KnobPlace releaseKnob { ONDRAVELL_RELEASE_KNOB };
    constexpr int knobCentreX = releaseKnob.x + releaseKnob.side / 2, knobCentreY = releaseKnob.y + releaseKnob.side / 2;
    constexpr int dragPixels = 40;

    constexpr auto release = ParameterTable::entries[ParameterTable::release];
    constexpr double releaseRange = release.maxValue - release.minValue;

    // Away from the default, so that a reset is a change.
    constexpr double startValue = release.minValue + 0.5 * releaseRange;
    constexpr double expectedAfterDrag = startValue + releaseRange * dragPixels / releaseKnob.dragDistance;
    constexpr double knobStep = releaseRange * releaseKnob.interval;

    constexpr int windowTimeoutMs = 5000, gestureTimeoutMs = 3000, knobCatchUpMs = 250;
    constexpr uint32_t blockFrames = 256;

    struct HeardEvent
    {
        uint16_t type;
        clap_id id;
        double value;
    };

    std::string describe (const std::vector<HeardEvent>& events)
    {
        std::ostringstream text;

        for (const auto& e : events)
            text << (e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? "begin" : e.type == CLAP_EVENT_PARAM_GESTURE_END ? "end" : "value")
                 << "(" << e.id << (e.type == CLAP_EVENT_PARAM_VALUE ? ", " + std::to_string (e.value) : std::string()) << ") ";

        return text.str();
    }

    class ClapKnobGesture  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_NE (user, nullptr) << "no X display with XTest";
            ASSERT_NE (BareClap::Module::factory(), nullptr) << "cannot load " << BareClap::pluginPath() << ": " << BareClap::Module::loadError();
            ASSERT_TRUE (instance.isValid());
            ASSERT_NE (instance.gui, nullptr);

            const auto infos = instance.parameterInfos();
            ASSERT_EQ (infos.size(), ParameterTable::entries.size());
            releaseId = infos[ParameterTable::release].id;
            defaultValue = infos[ParameterTable::release].defaultValue;

            instance.inputEvents.addValue (releaseId, 0, startValue);
            instance.flush();

            ASSERT_TRUE (instance.activate (48000.0, 1, blockFrames));
            ASSERT_TRUE (instance.startProcessing());

            hostWindow = user->openHostWindow (BuiltPlugins::editorWidth, BuiltPlugins::editorHeight);
            ASSERT_TRUE (instance.gui->create (instance.get(), CLAP_WINDOW_API_X11, false));
            clap_window parent {};
            parent.api = CLAP_WINDOW_API_X11;
            parent.x11 = hostWindow;
            ASSERT_TRUE (instance.gui->set_parent (instance.get(), &parent));
            ASSERT_TRUE (instance.gui->show (instance.get()));

            pluginWindow = user->waitForPaintedWindow (hostWindow, BuiltPlugins::editorWidth, BuiltPlugins::editorHeight, pump, windowTimeoutMs);
            ASSERT_NE (pluginWindow, 0u) << "the editor did not paint in the host's window";

            // The knobs show the parameters once the editor has polled them; what came before is not the user's.
            XTestUser::pumpFor (knobCatchUpMs, pump);
            heard.clear();
        }

        void TearDown() override
        {
            if (instance.isValid() && instance.gui != nullptr)
                instance.gui->destroy (instance.get());

            if (user != nullptr && hostWindow != 0)
                user->closeHostWindow (hostWindow);
        }

        /** One turn of a playing host: its main loop, then a block, then what came back. */
        void runHost()
        {
            host.dispatch();
            instance.process (inputs.data(), outputs.data(), 2, blockFrames);

            for (uint32_t i = 0; i < instance.outputEvents.size(); ++i)
            {
                const auto& header = instance.outputEvents[i];

                if (header.type == CLAP_EVENT_PARAM_VALUE)
                {
                    const auto& e = reinterpret_cast<const clap_event_param_value&> (header);
                    heard.push_back ({ header.type, e.param_id, e.value });
                }
                else if (header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header.type == CLAP_EVENT_PARAM_GESTURE_END)
                {
                    heard.push_back ({ header.type, reinterpret_cast<const clap_event_param_gesture&> (header).param_id, 0.0 });
                }
            }
        }

        bool gestureHasEnded() const
        {
            return ! heard.empty() && heard.back().type == CLAP_EVENT_PARAM_GESTURE_END;
        }

        /** Every event is the release knob's, the gestures nest never and all end,
            and no value comes outside one. The values heard, in order. */
        std::vector<double> expectChangesInsideGestures() const
        {
            std::vector<double> values;
            int open = 0;

            for (const auto& e : heard)
            {
                EXPECT_EQ (e.id, releaseId);

                if (e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN)
                {
                    EXPECT_EQ (open, 0) << "a gesture begins inside another";
                    ++open;
                }
                else if (e.type == CLAP_EVENT_PARAM_GESTURE_END)
                {
                    EXPECT_EQ (open, 1) << "a gesture ends that did not begin";
                    --open;
                }
                else
                {
                    EXPECT_EQ (open, 1) << "a value outside a gesture";
                    values.push_back (e.value);
                }
            }

            EXPECT_EQ (open, 0);
            return values;
        }

        std::unique_ptr<XTestUser> user = XTestUser::connect();
        Host host;
        Instance instance { host };
        clap_id releaseId = 0;
        double defaultValue = 0.0;
        XTestUser::WindowId hostWindow = 0, pluginWindow = 0;

        std::vector<std::vector<float>> buffers { 2, std::vector<float> (blockFrames, 0.0f) };
        std::array<float*, 2> inputs { buffers[0].data(), buffers[1].data() };
        std::vector<std::vector<float>> outBuffers { 2, std::vector<float> (blockFrames, 0.0f) };
        std::array<float*, 2> outputs { outBuffers[0].data(), outBuffers[1].data() };

        std::vector<HeardEvent> heard;
        const XTestUser::Pump pump = [this] { runHost(); };
    };
}

TEST_F (ClapKnobGesture, ADragIsOneGestureAroundItsChanges)
{
    user->dragUp (pluginWindow, knobCentreX, knobCentreY, dragPixels, pump);
    XTestUser::pumpUntil ([this] { return gestureHasEnded(); }, pump, gestureTimeoutMs);

    SCOPED_TRACE ("the host heard: " + describe (heard));
    ASSERT_GE (heard.size(), 2u);
    EXPECT_EQ (heard.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    const auto values = expectChangesInsideGestures();

    // Each step of the pointer a little higher, from the parameter's value, not from where a fresh knob sits.
    ASSERT_GE (values.size(), 3u);
    EXPECT_GT (values.front(), startValue);

    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_GT (values[i], values[i - 1]);

    EXPECT_NEAR (values.back(), expectedAfterDrag, knobStep + 0.001 * releaseRange);
    EXPECT_NEAR (*instance.value (releaseId), values.back(), 1.0e-3);
}

TEST_F (ClapKnobGesture, ADoubleClickResetsInsideAGesture)
{
    user->doubleClick (pluginWindow, knobCentreX, knobCentreY, pump);
    XTestUser::pumpUntil ([this] { return gestureHasEnded() && *instance.value (releaseId) != startValue; }, pump, gestureTimeoutMs);

    SCOPED_TRACE ("the host heard: " + describe (heard));
    const auto values = expectChangesInsideGestures();
    ASSERT_FALSE (values.empty());
    EXPECT_NEAR (values.back(), defaultValue, knobStep / 2);
    EXPECT_NEAR (*instance.value (releaseId), defaultValue, knobStep / 2);
}
