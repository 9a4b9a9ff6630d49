/*
    A host with nothing between it and Xlib: it opens its X display first thing
    and keeps it to the end, keeps Xlib's default error handler (the first X
    error anyone in the process causes ends it, as in such hosts and validators),
    and runs no JUCE of its own. It loads each built binary as a host does, the
    instance first and then the editor in an X window of its own, lets it run for
    about a second, and closes it again.

    CTest runs each format on a fresh X server without a window manager, so the
    server knows no window-manager atoms but the ones the plug-in itself makes
    sure of; the host names none of them either. It runs each again with
    "--window-manager openbox", on a screen that window manager takes first: one
    that reparents windows into frames and does not composite. In both, a user
    turns a knob with the real pointer while the editor is open, and the value
    bubble must leave the editor as it found it. The environment variables that
    BuiltPlugins.h reads point it at other binaries (ONDRAVELL_TEST_LV2_BUNDLE at
    an older bundle, say), which is how it is seen to fail where they are missing.
*/

#include "BuiltPlugins.h"
#include "BareVst3Host.h"
#include "BuiltVst3Plugin.h"
#include "XTestUser.h"
#include "support/ChildProcess.h"
#include "support/XScreen.h"

#ifdef ONDRAVELL_VST2_PLUGIN
 #include "BuiltVst2Plugin.h"
#endif

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <poll.h>

// Last: Xlib's macros (None, Bool, Status...) would clash with the plug-in interfaces.
#include <X11/Xlib.h>
#include <X11/Xatom.h>

namespace
{
    /** The host's connection, opened at the very start of main. */
    Display* hostDisplay = nullptr;

    constexpr int editorOpenMs = 1000;
    constexpr int editorShowLimitMs = 5000;

    // A while for the plug-in to take its window down after closing.
    constexpr int afterCloseMs = 200;

    void handleHostEvents()
    {
        while (XPending (hostDisplay) > 0)
        {
            XEvent event;
            XNextEvent (hostDisplay, &event);
        }
    }

    /** The host's loop: the plug-in's idle call, then the host's own X events; for
        at least minimumMs, then until done() holds or limitMs have passed.
    */
    void runHostLoop (const std::function<void()>& idle, int minimumMs, int limitMs = 0,
                      const std::function<bool()>& done = [] { return true; })
    {
        const auto start = std::chrono::steady_clock::now();
        const auto minimum = start + std::chrono::milliseconds (minimumMs);
        const auto limit = start + std::chrono::milliseconds (std::max (minimumMs, limitMs));

        for (;;)
        {
            idle();
            handleHostEvents();

            const auto now = std::chrono::steady_clock::now();

            if (now >= limit || (now >= minimum && done()))
                return;

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    //==============================================================================
    /** A top-level window of the host's, made with plain Xlib; it names no atom. */
    class HostWindow
    {
    public:
        HostWindow (int width, int height)
            : window (XCreateSimpleWindow (hostDisplay, DefaultRootWindow (hostDisplay), 0, 0,
                                           (unsigned) width, (unsigned) height, 0, 0, 0))
        {
            XMapWindow (hostDisplay, window);
            XSync (hostDisplay, False);
        }

        ~HostWindow()
        {
            XDestroyWindow (hostDisplay, window);
            XSync (hostDisplay, False);
        }

        void resize (int width, int height)
        {
            XResizeWindow (hostDisplay, window, (unsigned) width, (unsigned) height);
            XFlush (hostDisplay);
        }

        /** The id plug-in interfaces take, as a pointer. */
        void* handle() const    { return reinterpret_cast<void*> (window); }

        XScreen::WindowId id() const    { return window; }

        /** How many windows inside this one are mapped and have the given size. */
        int countShownChildren (int width, int height) const
        {
            const auto children = XScreen::childrenOf (hostDisplay, window);
            return (int) std::count_if (children.begin(), children.end(), [&] (XScreen::WindowId child)
            {
                return XScreen::isShownWithSize (hostDisplay, child, width, height);
            });
        }

        bool hasChild (unsigned long candidate) const
        {
            const auto children = XScreen::childrenOf (hostDisplay, window);
            return std::find (children.begin(), children.end(), candidate) != children.end();
        }

    private:
        const Window window;
    };

    /** About a second of the host's loop with the editor open; longer only while its
        window has yet to show in the host's (a machine busy with builds can be slow).
    */
    void runWithTheEditorOpen (const std::function<void()>& idle, const HostWindow& window)
    {
        runHostLoop (idle, editorOpenMs, editorShowLimitMs, [&window]
        {
            return window.countShownChildren (BuiltPlugins::editorWidth, BuiltPlugins::editorHeight) > 0;
        });
    }
}

//==============================================================================
/*  The value bubble: turning a knob shows the parameter's value in a window of its
    own above the editor, which goes a second after the last change. On a server
    without compositing nothing redraws the editor where the bubble was but the
    editor itself; so once the bubble has gone, the editor's pixels under it must be
    the ones it showed before, the turned knob aside.
*/
namespace
{
    constexpr int bubbleShowLimitMs = 3000;
    constexpr int bubbleGoneLimitMs = 5000;

    // Time for the editor to paint what the bubble uncovered, and for the screenshots.
    constexpr int afterBubbleMs = 300;

    constexpr int knobTurnPixels = 40;

    struct Area
    {
        int x = 0, y = 0, width = 0, height = 0;

        bool contains (int px, int py) const    { return px >= x && py >= y && px < x + width && py < y + height; }
    };

    /** The server held for this client alone, so that no window another client makes or
        destroys (a window manager's frames, the plug-in's bubble) goes while it is looked
        at: an X error would end this host. */
    struct ServerGrab
    {
        ServerGrab()    { XGrabServer (hostDisplay); }
        ~ServerGrab()   { XUngrabServer (hostDisplay); XFlush (hostDisplay); }
    };

    std::vector<XScreen::WindowId> shownTopLevelWindows()
    {
        const ServerGrab grab;
        std::vector<XScreen::WindowId> shown;

        for (auto window : XScreen::childrenOf (hostDisplay, DefaultRootWindow (hostDisplay)))
            if (const auto state = XScreen::stateOf (hostDisplay, window); state.has_value() && state->viewable)
                shown.push_back (window);

        return shown;
    }

    /** The parts of the editor that shown top-level windows not among the others cover,
        in the editor's coordinates. */
    std::vector<Area> newWindowsOverEditor (const std::vector<XScreen::WindowId>& others, XScreen::WindowId editor)
    {
        const ServerGrab grab;
        const auto editorPosition = XScreen::screenPositionOf (hostDisplay, editor);
        std::vector<Area> areas;

        if (! editorPosition.has_value())
            return areas;

        for (auto window : XScreen::childrenOf (hostDisplay, DefaultRootWindow (hostDisplay)))
        {
            if (std::find (others.begin(), others.end(), window) != others.end())
                continue;

            const auto state = XScreen::stateOf (hostDisplay, window);

            if (! state.has_value() || ! state->viewable)
                continue;

            const auto left = std::max (0, state->x - editorPosition->x);
            const auto top = std::max (0, state->y - editorPosition->y);
            const auto right = std::min (BuiltPlugins::editorWidth, state->x + state->width - editorPosition->x);
            const auto bottom = std::min (BuiltPlugins::editorHeight, state->y + state->height - editorPosition->y);

            if (right > left && bottom > top)
                areas.push_back ({ left, top, right - left, bottom - top });
        }

        return areas;
    }

    /** With ONDRAVELL_TEST_SCREENSHOTS naming a folder, what the screen shows over the
        editor goes there as a picture, for a person to look at. */
    void keepScreenshot (XScreen::WindowId editor, const std::string& name)
    {
        const auto* folder = std::getenv ("ONDRAVELL_TEST_SCREENSHOTS");
        const auto position = XScreen::screenPositionOf (hostDisplay, editor);

        if (folder == nullptr || *folder == 0 || ! position.has_value())
            return;

        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        const auto pixels = XScreen::capture (hostDisplay, DefaultRootWindow (hostDisplay), position->x, position->y,
                                              BuiltPlugins::editorWidth, BuiltPlugins::editorHeight);

        if (pixels.has_value())
            XScreen::writePpm (*pixels, std::string (folder) + "/" + test->name() + "-" + name + ".ppm");
    }

    void expectTheValueBubbleToLeaveNoTrace (const HostWindow& window, const std::function<void()>& idle)
    {
        using BuiltPlugins::editorWidth, BuiltPlugins::editorHeight;

        auto user = XTestUser::connect();
        ASSERT_NE (user, nullptr) << "the X server has no XTest extension";

        const auto editor = XScreen::innermostShownWithSize (hostDisplay, window.id(), editorWidth, editorHeight);
        ASSERT_NE (editor, 0u);

        const auto before = XScreen::capture (hostDisplay, editor, editorWidth, editorHeight);
        ASSERT_TRUE (before.has_value());
        const auto windowsBefore = shownTopLevelWindows();

        constexpr auto knobCentre = BuiltPlugins::releaseKnobSide / 2;
        user->dragUp (editor, BuiltPlugins::releaseKnobX + knobCentre, BuiltPlugins::releaseKnobY + knobCentre, knobTurnPixels, idle);

        Area bubble;
        XTestUser::pumpUntil ([&]
        {
            const auto areas = newWindowsOverEditor (windowsBefore, editor);

            if (! areas.empty())
                bubble = areas.front();

            return ! areas.empty();
        }, idle, bubbleShowLimitMs);

        ASSERT_GT (bubble.width, 0) << "no value bubble showed over the editor";
        XTestUser::pumpFor (afterBubbleMs, idle);
        keepScreenshot (editor, "bubble");

        EXPECT_TRUE (XTestUser::pumpUntil ([&] { return newWindowsOverEditor (windowsBefore, editor).empty(); }, idle, bubbleGoneLimitMs))
            << "the value bubble's window stays";
        XTestUser::pumpFor (afterBubbleMs, idle);
        keepScreenshot (editor, "after");

        const auto after = XScreen::capture (hostDisplay, editor, editorWidth, editorHeight);
        ASSERT_TRUE (after.has_value());

        const Area knob { BuiltPlugins::releaseKnobX, BuiltPlugins::releaseKnobY, BuiltPlugins::releaseKnobSide, BuiltPlugins::releaseKnobSide };
        int changed = 0;

        for (int y = bubble.y; y < bubble.y + bubble.height; ++y)
            for (int x = bubble.x; x < bubble.x + bubble.width; ++x)
                if (! knob.contains (x, y) && after->at (x, y) != before->at (x, y))
                    ++changed;

        EXPECT_EQ (changed, 0) << "of the " << bubble.width << " x " << bubble.height << " pixels at " << bubble.x << ", " << bubble.y
                               << " where the bubble was, these still differ from the editor's";
    }
}

//==============================================================================
/*  VST3 with the bare interfaces: the host supplies the plug-in frame and, as
    Linux hosts must, the run loop that delivers the plug-in's file descriptors
    and timers on the host's thread.
*/
namespace
{
    using namespace Steinberg;

    // The ids, the queries and the host application of the bare VST3 host the
    // real-time tests use too.
    using BareVst3::isOneOf;
    using BareVst3::queryFrom;
    using BareVst3::HostApplication;

    class PlugFrame  : public IPlugFrame,
                       public Linux::IRunLoop
    {
    public:
        explicit PlugFrame (HostWindow& windowToResize)  : window (windowToResize) {}

        tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
        {
            if (view == nullptr || newSize == nullptr)
                return kInvalidArgument;

            window.resize (newSize->getWidth(), newSize->getHeight());
            return view->onSize (newSize);
        }

        tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
        {
            if (handler == nullptr)
                return kInvalidArgument;

            eventHandlers.push_back ({ handler, fd });
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
        {
            eventHandlers.erase (std::remove_if (eventHandlers.begin(), eventHandlers.end(),
                                                 [handler] (const auto& entry) { return entry.handler == handler; }),
                                 eventHandlers.end());
            return kResultTrue;
        }

        tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
        {
            if (handler == nullptr || milliseconds == 0)
                return kInvalidArgument;

            const auto interval = std::chrono::milliseconds (milliseconds);
            timers.push_back ({ handler, interval, std::chrono::steady_clock::now() + interval });
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
        {
            timers.erase (std::remove_if (timers.begin(), timers.end(),
                                          [handler] (const auto& timer) { return timer.handler == handler; }),
                          timers.end());
            return kResultTrue;
        }

        tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
        {
            if (isOneOf (iid, { &FUnknown_iid, &IPlugFrame_iid }))
            {
                *object = static_cast<IPlugFrame*> (this);
                return kResultOk;
            }

            if (isOneOf (iid, { &Linux::IRunLoop_iid }))
            {
                *object = static_cast<Linux::IRunLoop*> (this);
                return kResultOk;
            }

            *object = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override   { return 1; }
        uint32 PLUGIN_API release() override  { return 1; }

        /** One turn of the run loop: the descriptors that have something to read,
            then the timers that are due. A handler may register or unregister
            others while it runs, so each is looked up again before its call.
        */
        void dispatch()
        {
            std::vector<pollfd> descriptors;

            for (const auto& entry : eventHandlers)
                if (std::none_of (descriptors.begin(), descriptors.end(), [&] (const pollfd& p) { return p.fd == entry.fd; }))
                    descriptors.push_back ({ entry.fd, POLLIN, 0 });

            if (! descriptors.empty() && poll (descriptors.data(), descriptors.size(), 0) > 0)
            {
                for (const auto& descriptor : descriptors)
                {
                    if ((descriptor.revents & (POLLIN | POLLERR | POLLHUP)) == 0)
                        continue;

                    const auto handlersNow = eventHandlers;

                    for (const auto& entry : handlersNow)
                        if (entry.fd == descriptor.fd && isRegistered (entry))
                            entry.handler->onFDIsSet (entry.fd);
                }
            }

            const auto now = std::chrono::steady_clock::now();
            const auto timersNow = timers;

            for (const auto& timer : timersNow)
            {
                auto current = std::find_if (timers.begin(), timers.end(), [&] (const Timer& t) { return t.handler == timer.handler; });

                if (current != timers.end() && current->due <= now)
                {
                    current->due = now + current->interval;
                    current->handler->onTimer();
                }
            }
        }

        bool hasEventHandlers() const   { return ! eventHandlers.empty(); }

    private:
        struct EventHandlerEntry
        {
            Linux::IEventHandler* handler;
            Linux::FileDescriptor fd;
        };

        struct Timer
        {
            Linux::ITimerHandler* handler;
            std::chrono::milliseconds interval;
            std::chrono::steady_clock::time_point due;
        };

        bool isRegistered (const EventHandlerEntry& entry) const
        {
            return std::any_of (eventHandlers.begin(), eventHandlers.end(),
                                [&] (const EventHandlerEntry& e) { return e.handler == entry.handler && e.fd == entry.fd; });
        }

        HostWindow& window;
        std::vector<EventHandlerEntry> eventHandlers;
        std::vector<Timer> timers;
    };

    /** The factory's audio effect class. */
    bool findAudioEffectClass (IPluginFactory& factory, TUID classId)
    {
        for (int32 i = 0; i < factory.countClasses(); ++i)
        {
            PClassInfo info {};

            if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                std::memcpy (classId, info.cid, sizeof (TUID));
                return true;
            }
        }

        return false;
    }

    template <typename Interface>
    IPtr<Interface> createFromFactory (IPluginFactory& factory, const TUID classId, const TUID iid)
    {
        void* result = nullptr;

        if (factory.createInstance (classId, iid, &result) != kResultOk || result == nullptr)
            return {};

        return owned (static_cast<Interface*> (result));
    }
}

TEST (BareDisplayHost, Vst3EditorOpensAndClosesInTheHostsWindow)
{
    ASSERT_NE (hostDisplay, nullptr) << "run under an X server";

    auto* factory = BuiltPlugins::vst3Factory();
    ASSERT_NE (factory, nullptr) << "cannot load " << BuiltPlugins::vst3Binary() << ": " << dlerror();

    TUID componentId {};
    ASSERT_TRUE (findAudioEffectClass (*factory, componentId));

    HostApplication host;

    // The instance: component and controller, connected, set up and active.
    auto component = createFromFactory<Vst::IComponent> (*factory, componentId, Vst::IComponent_iid);
    ASSERT_NE (component, nullptr);
    ASSERT_EQ (component->initialize (&host), kResultOk);

    TUID controllerId {};
    ASSERT_EQ (component->getControllerClassId (controllerId), kResultOk);
    auto controller = createFromFactory<Vst::IEditController> (*factory, controllerId, Vst::IEditController_iid);
    ASSERT_NE (controller, nullptr);
    ASSERT_EQ (controller->initialize (&host), kResultOk);

    auto componentPoint = queryFrom<Vst::IConnectionPoint> (component, Vst::IConnectionPoint_iid);
    auto controllerPoint = queryFrom<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);
    ASSERT_NE (componentPoint, nullptr);
    ASSERT_NE (controllerPoint, nullptr);
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    auto processor = queryFrom<Vst::IAudioProcessor> (component, Vst::IAudioProcessor_iid);
    ASSERT_NE (processor, nullptr);
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
    ASSERT_EQ (processor->setupProcessing (setup), kResultOk);
    ASSERT_EQ (component->setActive (true), kResultOk);

    // Then the editor, in the host's window, with the host's frame and run loop.
    {
        auto* view = controller->createView (Vst::ViewType::kEditor);
        ASSERT_NE (view, nullptr);
        EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);

        ViewRect size;
        ASSERT_EQ (view->getSize (&size), kResultOk);
        EXPECT_EQ (size.getWidth(), BuiltPlugins::editorWidth);
        EXPECT_EQ (size.getHeight(), BuiltPlugins::editorHeight);

        HostWindow window (size.getWidth(), size.getHeight());
        PlugFrame frame (window);
        view->setFrame (&frame);
        ASSERT_EQ (view->attached (window.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);

        const auto dispatch = [&frame] { frame.dispatch(); };
        runWithTheEditorOpen (dispatch, window);

        EXPECT_TRUE (frame.hasEventHandlers()) << "the plug-in did not hand its X connection to the host's run loop";
        EXPECT_EQ (window.countShownChildren (BuiltPlugins::editorWidth, BuiltPlugins::editorHeight), 1)
            << "the editor's window is not shown inside the host's";
        expectTheValueBubbleToLeaveNoTrace (window, dispatch);

        EXPECT_EQ (view->removed(), kResultOk);
        runHostLoop (dispatch, afterCloseMs);
        view->setFrame (nullptr);
        view->release();
        EXPECT_FALSE (frame.hasEventHandlers());
        EXPECT_EQ (window.countShownChildren (BuiltPlugins::editorWidth, BuiltPlugins::editorHeight), 0)
            << "the editor's window stays in the host's after closing";
    }

    component->setActive (false);
    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
    controller->terminate();
    component->terminate();
}

//==============================================================================
#ifdef ONDRAVELL_VST2_PLUGIN
namespace
{
    VstIntPtr bareHostCallback (AEffect*, int opcode, int, VstIntPtr, void* const, float)
    {
        return opcode == audioMasterVersion ? 2400 : 0;
    }
}

TEST (BareDisplayHost, Vst2EditorOpensAndClosesInTheHostsWindow)
{
    ASSERT_NE (hostDisplay, nullptr) << "run under an X server";

    const auto entry = BuiltPlugins::vst2EntryPoint();
    ASSERT_NE (entry, nullptr) << "cannot load " << BuiltPlugins::vst2Plugin() << ": " << dlerror();

    auto* effect = entry (bareHostCallback);
    ASSERT_NE (effect, nullptr);

    const auto dispatch = [effect] (auto... arguments) { return BuiltPlugins::dispatch (*effect, arguments...); };

    // The instance, running.
    BuiltPlugins::openAndSwitchOn (*effect);

    // Then the editor, in the host's window.
    const auto* rect = BuiltPlugins::editorRect (*effect);
    ASSERT_NE (rect, nullptr);
    const auto width = rect->right - rect->left, height = rect->bottom - rect->top;
    EXPECT_EQ (width, BuiltPlugins::editorWidth);
    EXPECT_EQ (height, BuiltPlugins::editorHeight);

    {
        HostWindow window (width, height);
        ASSERT_NE (dispatch (effEditOpen, 0, 0, window.handle()), 0);

        const auto idle = [&dispatch] { dispatch (effEditIdle); };
        runWithTheEditorOpen (idle, window);

        EXPECT_EQ (window.countShownChildren (BuiltPlugins::editorWidth, BuiltPlugins::editorHeight), 1)
            << "the editor's window is not shown inside the host's";
        expectTheValueBubbleToLeaveNoTrace (window, idle);

        dispatch (effEditClose);
        runHostLoop (idle, afterCloseMs);
        EXPECT_EQ (window.countShownChildren (BuiltPlugins::editorWidth, BuiltPlugins::editorHeight), 0)
            << "the editor's window stays in the host's after closing";
    }

    dispatch (effMainsChanged, 0, 0);
    dispatch (effClose);
}
#endif

//==============================================================================
/*  LV2 with the plain C interface, offering what Linux LV2 hosts offer: URIDs,
    the block length options, and for the UI its parent window, the instance,
    resizing and the idle interface.
*/
namespace
{
    class UridMap
    {
    public:
        LV2_URID map (const char* uri)
        {
            return ids.emplace (uri, (LV2_URID) ids.size() + 1).first->second;
        }

        LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle handle, const char* uri)
                                     {
                                         return static_cast<UridMap*> (handle)->map (uri);
                                     } };

    private:
        std::map<std::string, LV2_URID> ids;
    };

    struct RequestedSize
    {
        HostWindow* window = nullptr;
        int width = 0, height = 0, requests = 0;
    };

    void* lookUp (void* library, const char* symbol)
    {
        return library != nullptr ? dlsym (library, symbol) : nullptr;
    }

    // Audio 1/2 in and out, the twelve controls with two event ports among them,
    // then the two readouts. Nothing runs, so each port simply gets a silent buffer
    // (an empty atom, for the event ports).
    constexpr uint32_t numLv2Ports = 4 + BuiltPlugins::numParameters + 2 + 2;
    constexpr uint32_t blockLength = 512;
}

TEST (BareDisplayHost, Lv2UiOpensAndClosesInTheHostsWindow)
{
    ASSERT_NE (hostDisplay, nullptr) << "run under an X server";

    const auto bundle = BuiltPlugins::lv2Bundle() + "/";
    const auto binary = bundle + "libOndravell.so";
    auto* library = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << "cannot load " << binary << ": " << dlerror();

    const auto pluginEntry = reinterpret_cast<LV2_Descriptor_Function> (lookUp (library, "lv2_descriptor"));
    const auto uiEntry = reinterpret_cast<LV2UI_DescriptorFunction> (lookUp (library, "lv2ui_descriptor"));
    ASSERT_NE (pluginEntry, nullptr);
    ASSERT_NE (uiEntry, nullptr);

    const auto* descriptor = pluginEntry (0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_EQ (std::string (descriptor->URI), BuiltPlugins::lv2Uri());

    // The instance, connected and active.
    UridMap urids;
    int32_t maxBlockLength = (int32_t) blockLength;
    const LV2_Options_Option options[]
    {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
    };

    const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature boundedBlockLength { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* const pluginFeatures[] { &mapFeature, &optionsFeature, &boundedBlockLength, nullptr };

    auto* instance = descriptor->instantiate (descriptor, 48000.0, bundle.c_str(), pluginFeatures);
    ASSERT_NE (instance, nullptr);

    std::vector<float> portBuffers (numLv2Ports * blockLength, 0.0f);

    for (uint32_t port = 0; port < numLv2Ports; ++port)
        descriptor->connect_port (instance, port, portBuffers.data() + port * blockLength);

    descriptor->activate (instance);

    // Then the UI, in the host's window, which follows the size the UI asks for.
    {
        const auto* uiDescriptor = uiEntry (0);
        ASSERT_NE (uiDescriptor, nullptr);

        HostWindow window (100, 100);
        RequestedSize requested;
        requested.window = &window;

        LV2UI_Resize resize { &requested, [] (LV2UI_Feature_Handle handle, int width, int height)
                                          {
                                              auto& r = *static_cast<RequestedSize*> (handle);
                                              r.width = width;
                                              r.height = height;
                                              ++r.requests;
                                              r.window->resize (width, height);
                                              return 0;
                                          } };

        const LV2_Feature parentFeature { LV2_UI__parent, window.handle() };
        const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, instance };
        const LV2_Feature resizeFeature { LV2_UI__resize, &resize };
        const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
        const LV2_Feature* const uiFeatures[] { &mapFeature, &optionsFeature, &parentFeature, &instanceAccess,
                                                &resizeFeature, &idleFeature, nullptr };

        const LV2UI_Write_Function ignoreWrites = [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
        LV2UI_Widget widget = nullptr;
        auto* ui = uiDescriptor->instantiate (uiDescriptor, descriptor->URI, bundle.c_str(), ignoreWrites,
                                              nullptr, &widget, uiFeatures);
        ASSERT_NE (ui, nullptr);

        const auto* idleInterface = uiDescriptor->extension_data != nullptr
                                        ? static_cast<const LV2UI_Idle_Interface*> (uiDescriptor->extension_data (LV2_UI__idleInterface))
                                        : nullptr;
        EXPECT_NE (idleInterface, nullptr);

        const auto idle = [&] { if (idleInterface != nullptr) idleInterface->idle (ui); };
        runWithTheEditorOpen (idle, window);

        EXPECT_GE (requested.requests, 1);
        EXPECT_EQ (requested.width, BuiltPlugins::editorWidth);
        EXPECT_EQ (requested.height, BuiltPlugins::editorHeight);
        EXPECT_NE (widget, nullptr);
        EXPECT_TRUE (window.hasChild ((unsigned long) reinterpret_cast<uintptr_t> (widget)))
            << "the UI's widget is not a window inside the host's";
        EXPECT_EQ (window.countShownChildren (BuiltPlugins::editorWidth, BuiltPlugins::editorHeight), 1)
            << "the UI's window is not shown inside the host's";
        expectTheValueBubbleToLeaveNoTrace (window, idle);

        uiDescriptor->cleanup (ui);
        runHostLoop ([] {}, afterCloseMs);
        EXPECT_EQ (window.countShownChildren (BuiltPlugins::editorWidth, BuiltPlugins::editorHeight), 0)
            << "the editor's window stays in the host's after closing";
    }

    descriptor->deactivate (instance);
    descriptor->cleanup (instance);

    // The library stays loaded, as with the other formats: JUCE's threads end with the process.
}

//==============================================================================
namespace
{
    /** Whether a window manager has taken the screen: it names its check window on the root. */
    bool windowManagerRuns()
    {
        const auto check = XInternAtom (hostDisplay, "_NET_SUPPORTING_WM_CHECK", True);

        if (check == 0)
            return false;

        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        const auto status = XGetWindowProperty (hostDisplay, DefaultRootWindow (hostDisplay), check, 0, 1, False,
                                                XA_WINDOW, &type, &format, &count, &remaining, &data);
        const auto found = status == Success && count == 1;

        if (data != nullptr)
            XFree (data);

        return found;
    }

    constexpr int windowManagerStartLimitMs = 10000;
}

int main (int argc, char** argv)
{
    // The display is the first thing the host opens, before any plug-in is loaded,
    // and it stays open to the end. No XSetErrorHandler: any X error ends the process.
    hostDisplay = XOpenDisplay (nullptr);

    testing::InitGoogleTest (&argc, argv);

    // "--window-manager PROGRAM": the same host on a screen that a window manager
    // manages (CTest runs each format under openbox too, which does not composite).
    std::unique_ptr<ChildProcess> windowManager;

    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::string (argv[i]) == "--window-manager" && hostDisplay != nullptr)
        {
            const std::string program (argv[i + 1]);
            windowManager = std::make_unique<ChildProcess> (std::vector<std::string> { program },
                                                            std::map<std::string, std::string> {},
                                                            "window-manager.log");

            if (! windowManager->started() || ! waitUntil (windowManagerRuns, windowManagerStartLimitMs))
            {
                std::fprintf (stderr, "%s did not take the screen:\n%s\n", program.c_str(), windowManager->output().c_str());
                return 1;
            }
        }
    }

    const auto result = RUN_ALL_TESTS();

    if (hostDisplay != nullptr)
        XCloseDisplay (hostDisplay);

    return result;
}
