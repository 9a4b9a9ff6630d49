/*
    A user turning and resetting a knob in the built plug-in's window, seen from
    the host. The editor is opened the way a Linux host opens it (the VST 2 one
    in an X window of ours, the VST3 one through JUCE's hosting classes), the
    mouse is driven through the X server, and the host writes down what the
    plug-in tells it: automation in touch and latch modes is recorded only
    between a gesture's begin and end.
*/

#include "BuiltPlugins.h"
#include "XTestUser.h"
#include "JuceHost.h"
#include "plugin/editor/EditorLayout.h"

#ifdef ONDRAVELL_VST2_PLUGIN
 #include "BuiltVst2Plugin.h"
#endif

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    constexpr int editorWidth = EditorLayout::width, editorHeight = EditorLayout::height;

    // The "release" knob (RELEASE, host index 1): a whole turn per 500 pixels of
    // drag, in steps of 0.01.
    constexpr int releaseIndex = 1;
    constexpr auto releaseKnob = EditorLayout::knobs[1];
    constexpr int knobCentreX = releaseKnob.x + releaseKnob.side / 2, knobCentreY = releaseKnob.y + releaseKnob.side / 2;
    constexpr int dragPixels = 40;
    constexpr float dragChange = (float) dragPixels / 500.0f;
    constexpr float knobStep = 0.01f;

    // Away from the default, so that a reset is a change.
    constexpr float startValue = 0.5f;

    constexpr int windowTimeoutMs = 5000;
    constexpr int gestureTimeoutMs = 3000;

    // Two ticks of the editor's 100 ms poll, after which its knobs show their parameters.
    constexpr int knobCatchUpMs = 250;

    //==============================================================================
    struct HostEvent
    {
        enum class Kind { begin, change, end };

        Kind kind;
        int index;
        float value;
    };

    /** What the plug-in has told the host, in order; the plug-in may call from its own thread. */
    class HostRecord
    {
    public:
        void add (HostEvent::Kind kind, int index, float value = 0.0f)
        {
            const std::lock_guard<std::mutex> guard (lock);
            events.push_back ({ kind, index, value });
        }

        std::vector<HostEvent> get() const
        {
            const std::lock_guard<std::mutex> guard (lock);
            return events;
        }

        void clear()
        {
            const std::lock_guard<std::mutex> guard (lock);
            events.clear();
        }

    private:
        mutable std::mutex lock;
        std::vector<HostEvent> events;
    };

    /** For failure messages: "begin 1, change 1 = 0.52, end 1". */
    std::string describe (const std::vector<HostEvent>& events)
    {
        std::ostringstream text;

        for (const auto& event : events)
        {
            if (&event != events.data())
                text << ", ";

            switch (event.kind)
            {
                case HostEvent::Kind::begin:  text << "begin " << event.index; break;
                case HostEvent::Kind::change: text << "change " << event.index << " = " << event.value; break;
                case HostEvent::Kind::end:    text << "end " << event.index; break;
            }
        }

        return events.empty() ? "nothing" : text.str();
    }

    /** How the events stand against what a host that records touch automation needs. */
    struct GestureReading
    {
        int begins = 0;
        int nestedBegins = 0;           // begins while a gesture is already open
        int strayEnds = 0;              // ends with no gesture open
        int openGestures = 0;           // begins still waiting for their end
        int changesOutside = 0;         // changes while no gesture was open
        int otherParameters = 0;        // events about any other parameter
        std::vector<float> changes;     // the values sent, in order
    };

    GestureReading readGestures (const std::vector<HostEvent>& events, int index)
    {
        GestureReading reading;

        for (const auto& event : events)
        {
            if (event.index != index)
            {
                ++reading.otherParameters;
                continue;
            }

            switch (event.kind)
            {
                case HostEvent::Kind::begin:
                    ++reading.begins;

                    if (reading.openGestures > 0)
                        ++reading.nestedBegins;

                    ++reading.openGestures;
                    break;

                case HostEvent::Kind::change:
                    reading.changes.push_back (event.value);

                    if (reading.openGestures == 0)
                        ++reading.changesOutside;

                    break;

                case HostEvent::Kind::end:
                    if (reading.openGestures == 0)
                        ++reading.strayEnds;
                    else
                        --reading.openGestures;

                    break;
            }
        }

        return reading;
    }

    bool gestureHasEnded (const HostRecord& record)
    {
        const auto reading = readGestures (record.get(), releaseIndex);
        return ! reading.changes.empty() && reading.begins > 0 && reading.openGestures == 0;
    }

    /** A drag is one gesture: begin, one change per step of the knob upwards, end. */
    void expectOneGestureAroundTheDrag (const std::vector<HostEvent>& events)
    {
        SCOPED_TRACE ("the host heard: " + describe (events));
        const auto reading = readGestures (events, releaseIndex);

        EXPECT_EQ (reading.otherParameters, 0);
        ASSERT_GE (events.size(), 2u);
        EXPECT_EQ (events.front().kind, HostEvent::Kind::begin);
        EXPECT_EQ (events.back().kind, HostEvent::Kind::end);
        EXPECT_EQ (reading.begins, 1);
        EXPECT_EQ (reading.openGestures, 0);
        EXPECT_EQ (reading.strayEnds, 0);
        EXPECT_EQ (reading.changesOutside, 0);

        // One change per step of the pointer, each a little higher: the knob started
        // from its parameter's value, not from where a fresh knob sits.
        ASSERT_GE (reading.changes.size(), 3u);
        EXPECT_GT (reading.changes.front(), startValue);

        for (size_t i = 1; i < reading.changes.size(); ++i)
            EXPECT_GT (reading.changes[i], reading.changes[i - 1]);

        EXPECT_NEAR (reading.changes.back(), startValue + dragChange, knobStep + 0.001f);
    }

    /** The reset is a change inside a gesture; the clicks before it may add gestures
        with no change, and every gesture ends.
    */
    void expectTheResetInsideAGesture (const std::vector<HostEvent>& events, float defaultValue)
    {
        SCOPED_TRACE ("the host heard: " + describe (events));
        const auto reading = readGestures (events, releaseIndex);

        EXPECT_EQ (reading.otherParameters, 0);
        ASSERT_FALSE (reading.changes.empty());

        // The default itself (80 ms), not the knob's step beside it (80.01 ms).
        EXPECT_EQ (reading.changes.back(), defaultValue);
        EXPECT_GE (reading.begins, 1);
        EXPECT_EQ (reading.changesOutside, 0);

        // Hosts that do not count nested gestures would end the touch at the inner end.
        EXPECT_EQ (reading.nestedBegins, 0);
        EXPECT_EQ (reading.strayEnds, 0);
        EXPECT_EQ (reading.openGestures, 0);
        ASSERT_FALSE (events.empty());
        EXPECT_EQ (events.back().kind, HostEvent::Kind::end);
    }

   #ifdef ONDRAVELL_VST2_PLUGIN
    //==============================================================================
    // The VST 2 host: a plain callback, so its record is the one global.
    HostRecord vst2Record;

    VstIntPtr recordingHost (AEffect*, int opcode, int index, VstIntPtr, void* const, float opt)
    {
        switch (opcode)
        {
            case audioMasterVersion:    return 2400;
            case audioMasterAutomate:   vst2Record.add (HostEvent::Kind::change, index, opt); return 0;
            case audioMasterBeginEdit:  vst2Record.add (HostEvent::Kind::begin, index); return 0;
            case audioMasterEndEdit:    vst2Record.add (HostEvent::Kind::end, index); return 0;
            default:                    return 0;
        }
    }

    /*  The editor in an X window of the host's, as Linux VST 2 hosts show it.
        While it is open, the plug-in's messages run on the thread that opened it,
        during the host's idle calls.
    */
    class KnobGestureVst2  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            user = XTestUser::connect();

            if (user == nullptr)
                GTEST_SKIP() << "no X display with the XTest extension";

            const auto entry = BuiltPlugins::vst2EntryPoint();
            ASSERT_NE (entry, nullptr) << "cannot load " << BuiltPlugins::vst2Plugin() << ": " << dlerror();

            effect = entry (recordingHost);
            ASSERT_NE (effect, nullptr);
            dispatch (effOpen);

            defaultValue = effect->getParameter (effect, releaseIndex);
            effect->setParameter (effect, releaseIndex, startValue);

            ERect* rect = nullptr;
            dispatch (effEditGetRect, 0, 0, &rect);
            ASSERT_NE (rect, nullptr);
            ASSERT_EQ (rect->right - rect->left, editorWidth);
            ASSERT_EQ (rect->bottom - rect->top, editorHeight);

            hostWindow = user->openHostWindow (editorWidth, editorHeight);
            editorOpen = dispatch (effEditOpen, 0, 0, reinterpret_cast<void*> (hostWindow)) != 0;
            ASSERT_TRUE (editorOpen);

            pluginWindow = user->waitForPaintedWindow (hostWindow, editorWidth, editorHeight, idle, windowTimeoutMs);
            ASSERT_NE (pluginWindow, 0u) << "the editor's window was not mapped and painted in time";

            XTestUser::pumpFor (knobCatchUpMs, idle);
            vst2Record.clear();
        }

        void TearDown() override
        {
            if (editorOpen)
                dispatch (effEditClose);

            if (hostWindow != 0)
                user->closeHostWindow (hostWindow);

            if (effect != nullptr)
                dispatch (effClose);

            vst2Record.clear();
        }

        VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
        {
            return effect->dispatcher (effect, opcode, index, value, ptr, opt);
        }

        std::unique_ptr<XTestUser> user;
        AEffect* effect = nullptr;
        float defaultValue = 0.0f;
        XTestUser::WindowId hostWindow = 0, pluginWindow = 0;
        bool editorOpen = false;

        const XTestUser::Pump idle = [this] { dispatch (effEditIdle); };
    };
   #endif

    //==============================================================================
    class RecordingListener  : public juce::AudioProcessorListener
    {
    public:
        explicit RecordingListener (HostRecord& r)  : record (r) {}

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            record.add (HostEvent::Kind::change, index, value);
        }

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            record.add (HostEvent::Kind::begin, index);
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            record.add (HostEvent::Kind::end, index);
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    private:
        HostRecord& record;
    };

    /*  The VST3 editor through JUCE's hosting classes, in a window of this
        process; the plug-in's own window is embedded in it, and its events run
        in this process's message loop.
    */
    class KnobGestureVst3  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            user = XTestUser::connect();

            if (user == nullptr)
                GTEST_SKIP() << "no X display with the XTest extension";

            juce::String error;
            instance = host.load (JuceHost::Format::vst3, error);
            ASSERT_NE (instance, nullptr) << error;

            auto* release = instance->getParameters()[releaseIndex];
            ASSERT_NE (release, nullptr);
            ASSERT_EQ (release->getName (100), "Release");
            defaultValue = release->getDefaultValue();
            release->setValue (startValue);

            instance->addListener (&listener);

            editor.reset (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            editor->addToDesktop (0);
            editor->setVisible (true);
            ASSERT_NE (editor->getPeer(), nullptr);

            const auto topWindow = (XTestUser::WindowId) editor->getPeer()->getNativeHandle();
            pluginWindow = user->waitForPaintedWindow (topWindow, editorWidth, editorHeight, dispatch, windowTimeoutMs);
            ASSERT_NE (pluginWindow, 0u) << "the plug-in's window was not mapped and painted in time";

            XTestUser::pumpFor (knobCatchUpMs, dispatch);
            record.clear();
        }

        void TearDown() override
        {
            editor.reset();

            if (instance != nullptr)
                instance->removeListener (&listener);

            instance.reset();
        }

        std::unique_ptr<XTestUser> user;
        JuceHost host;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        HostRecord record;
        RecordingListener listener { record };
        float defaultValue = 0.0f;
        XTestUser::WindowId pluginWindow = 0;

        const XTestUser::Pump dispatch = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); };
    };
}

//==============================================================================
#ifdef ONDRAVELL_VST2_PLUGIN
TEST_F (KnobGestureVst2, ADragIsOneGestureAroundItsChanges)
{
    user->dragUp (pluginWindow, knobCentreX, knobCentreY, dragPixels, idle);
    XTestUser::pumpUntil ([] { return gestureHasEnded (vst2Record); }, idle, gestureTimeoutMs);

    expectOneGestureAroundTheDrag (vst2Record.get());
    EXPECT_NEAR (effect->getParameter (effect, releaseIndex), startValue + dragChange, knobStep + 0.001f);
}

TEST_F (KnobGestureVst2, ADoubleClickResetsInsideAGesture)
{
    user->doubleClick (pluginWindow, knobCentreX, knobCentreY, idle);
    XTestUser::pumpUntil ([] { return gestureHasEnded (vst2Record); }, idle, gestureTimeoutMs);

    expectTheResetInsideAGesture (vst2Record.get(), defaultValue);
    EXPECT_EQ (effect->getParameter (effect, releaseIndex), defaultValue);
}
#endif

TEST_F (KnobGestureVst3, ADragIsOneGestureAroundItsChanges)
{
    user->dragUp (pluginWindow, knobCentreX, knobCentreY, dragPixels, dispatch);
    XTestUser::pumpUntil ([this] { return gestureHasEnded (record); }, dispatch, gestureTimeoutMs);

    expectOneGestureAroundTheDrag (record.get());
}

TEST_F (KnobGestureVst3, ADoubleClickResetsInsideAGesture)
{
    user->doubleClick (pluginWindow, knobCentreX, knobCentreY, dispatch);
    XTestUser::pumpUntil ([this] { return gestureHasEnded (record); }, dispatch, gestureTimeoutMs);

    expectTheResetInsideAGesture (record.get(), defaultValue);
}
