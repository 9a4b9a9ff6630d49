/*
    The built LV2 bundle in Debian's jalv.gtk3, a host with no JUCE in it, the way
    a user runs it: on a JACK server of the test's own (the dummy driver, so no
    sound card is needed), at an X display without a window manager. The plug-in's
    window meets GTK's embedding, GTK's keyboard handling and jalv's own save
    dialog; what the host made of a knob turn is read back from the state jalv
    saves, and the order of the generic controls from the accessibility tree GTK
    publishes.

    Every program a test starts is ended by the test on every path: a ChildProcess
    ends its program when it goes out of scope, and the program dies with this
    one if this one is killed first.

    Runs under xvfb-run and dbus-run-session of its own (see CMakeLists.txt).
*/

#include "XTestUser.h"
#include "plugin/editor/EditorLayout.h"
#include "support/ChildProcess.h"
#include "support/PixelComparison.h"
#include "support/XScreen.h"
#include "XErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace
{
    const std::string pluginUri = ONDRAVELL_LV2_URI;

    // jalv names its window after the plug-in.
    const std::string pluginName = "Ondravell";

    constexpr int editorWidth = EditorLayout::width, editorHeight = EditorLayout::height;

    constexpr auto releaseKnob = EditorLayout::knobs[1];
    constexpr int releaseCentreX = releaseKnob.x + releaseKnob.side / 2;
    constexpr int releaseCentreY = releaseKnob.y + releaseKnob.side / 2;
    static_assert (releaseKnob.parameter == ParameterTable::release);
    const std::string releaseSymbol = "RELEASE";
    constexpr int dragPixels = 60;

    // As the editor's own tests allow between a snapshot and what a window shows.
    constexpr int pixelTolerance = 1;

    constexpr int bubbleLimitMs = 3000;
    constexpr int knobCatchUpMs = 300;
    constexpr int startTimeoutMs = 20000;
    constexpr int saveTimeoutMs = 15000;
    constexpr int exitTimeoutMs = 10000;

    const std::vector<std::string> controlsInHostOrder
    {
        "Attack", "Release", "LP Pre", "LP Post", "HP Post", "Room Size",
        "Damping", "Mix", "Width", "Pan", "Dry/Wet", "Gain"
    };

    //==============================================================================
    /** The test's own view of the X display: top-level windows, their pixels and the
        keyboard. Errors from windows that vanish while we look are ignored (see
        ignoreXErrors).
    */
    class Screen
    {
    public:
        Screen() : display (XOpenDisplay (nullptr)) {}
        ~Screen()    { if (display != nullptr) XCloseDisplay (display); }

        Screen (const Screen&) = delete;
        Screen& operator= (const Screen&) = delete;

        bool isOpen() const    { return display != nullptr; }

        /** The mapped top-level windows (no menus or tooltips) of the process. */
        std::vector<Window> topLevelsOf (pid_t pid)
        {
            XSync (display, False);
            std::vector<Window> found;

            for (auto window : XScreen::childrenOf (display, DefaultRootWindow (display)))
            {
                const auto state = XScreen::stateOf (display, window);

                if (state.has_value() && state->viewable && ! state->overrideRedirect && processOf (window) == pid)
                    found.push_back (window);
            }

            return found;
        }

        std::string nameOf (Window window)
        {
            char* name = nullptr;
            std::string result;

            if (XFetchName (display, window, &name) != 0 && name != nullptr)
            {
                result = name;
                XFree (name);
            }

            return result;
        }

        juce::Rectangle<int> boundsOf (Window window)
        {
            const auto state = XScreen::stateOf (display, window).value_or (XScreen::WindowState {});
            return { state.x, state.y, state.width, state.height };
        }

        /** Where the window's top left corner is in the other window. */
        juce::Point<int> positionIn (Window window, Window other)
        {
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates (display, window, other, 0, 0, &x, &y, &child);
            return { x, y };
        }

        juce::Image capture (Window window, int width, int height)
        {
            const auto pixels = XScreen::capture (display, window, width, height);

            if (! pixels.has_value())
                return {};

            juce::Image result (juce::Image::ARGB, width, height, false);
            juce::Image::BitmapData data (result, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    data.setPixelColour (x, y, juce::Colour (0xff000000 | pixels->at (x, y)));

            return result;
        }

        /** Puts the pointer at x, y of the window and the keyboard focus on the window,
            as a click on it would under a window manager.
        */
        void focus (Window window, int x, int y)
        {
            int rootX = 0, rootY = 0;
            Window child = 0;
            XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
            XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);
            XSetInputFocus (display, window, RevertToPointerRoot, CurrentTime);
            XSync (display, False);
            sleepMs (200);
        }

        /** Presses and releases a key with the given modifier keys held. */
        void pressKey (KeySym key, std::vector<KeySym> modifiers = {})
        {
            const auto code = XKeysymToKeycode (display, key);

            // Shifted characters need Shift down.
            if (XkbKeycodeToKeysym (display, code, 0, 0) != key && XkbKeycodeToKeysym (display, code, 0, 1) == key)
                modifiers.push_back (XK_Shift_L);

            for (auto m : modifiers)
                fakeKey (XKeysymToKeycode (display, m), true);

            fakeKey (code, true);
            fakeKey (code, false);

            for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
                fakeKey (XKeysymToKeycode (display, *m), false);
        }

        void type (const std::string& text)
        {
            // Printable ASCII keysyms are the characters' own codes.
            for (auto c : text)
                pressKey ((KeySym) (unsigned char) c);
        }

        /** What a window manager sends when the user clicks a window's close box. */
        void askToClose (Window window)
        {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent (display, window, False, NoEventMask, &event);
            XSync (display, False);
        }

    private:
        pid_t processOf (Window window)
        {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            pid_t pid = -1;

            if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False,
                                    XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success
                 && data != nullptr)
            {
                if (format == 32 && count == 1)
                    pid = (pid_t) *reinterpret_cast<unsigned long*> (data);

                XFree (data);
            }

            return pid;
        }

        void fakeKey (KeyCode code, bool pressed)
        {
            XTestFakeKeyEvent (display, code, pressed ? True : False, CurrentTime);
            XSync (display, False);
            sleepMs (20);
        }

        Display* display;
    };

    //==============================================================================
    /** The text of the labels in an application's accessibility tree, top to bottom
        (then left to right) as they show on screen.
    */
    std::vector<std::string> labelsOnScreen (AtspiAccessible* application)
    {
        struct Label
        {
            int y, x;
            std::string text;
        };

        std::vector<Label> labels;
        std::vector<AtspiAccessible*> toVisit { application };
        g_object_ref (application);

        while (! toVisit.empty())
        {
            auto* node = toVisit.back();
            toVisit.pop_back();
            GError* error = nullptr;

            if (atspi_accessible_get_role (node, &error) == ATSPI_ROLE_LABEL && error == nullptr)
            {
                auto* name = atspi_accessible_get_name (node, nullptr);
                auto* component = atspi_accessible_get_component_iface (node);
                auto* extents = component != nullptr ? atspi_component_get_extents (component, ATSPI_COORD_TYPE_SCREEN, nullptr)
                                                     : nullptr;

                if (name != nullptr && extents != nullptr)
                    labels.push_back ({ extents->y, extents->x, name });

                g_free (extents);
                g_free (name);

                if (component != nullptr)
                    g_object_unref (component);
            }

            g_clear_error (&error);
            const auto numChildren = atspi_accessible_get_child_count (node, nullptr);

            for (int i = 0; i < numChildren; ++i)
                if (auto* child = atspi_accessible_get_child_at_index (node, i, nullptr))
                    toVisit.push_back (child);

            g_object_unref (node);
        }

        std::sort (labels.begin(), labels.end(), [] (const Label& a, const Label& b)
        {
            return std::tie (a.y, a.x) < std::tie (b.y, b.x);
        });

        std::vector<std::string> texts;

        for (const auto& label : labels)
            texts.push_back (label.text);

        return texts;
    }

    /** The labels of the process's accessible application; empty while it has none. */
    std::vector<std::string> labelsOfProcess (pid_t pid)
    {
        std::vector<std::string> labels;
        auto* desktop = atspi_get_desktop (0);
        const auto numApplications = atspi_accessible_get_child_count (desktop, nullptr);

        for (int i = 0; i < numApplications && labels.empty(); ++i)
        {
            auto* application = atspi_accessible_get_child_at_index (desktop, i, nullptr);

            if (application == nullptr)
                continue;

            if ((pid_t) atspi_accessible_get_process_id (application, nullptr) == pid)
                labels = labelsOnScreen (application);

            g_object_unref (application);
        }

        g_object_unref (desktop);
        return labels;
    }

    //==============================================================================
    /** A number that a Turtle file gives a port, found by the port's symbol: a value
        in the state.ttl that jalv saves (pset:value), or the default in the bundle's
        description (lv2:default). A port's blank node holds no nested ones.
    */
    std::optional<float> portNumber (const std::string& turtle, const std::string& symbol, const std::string& property)
    {
        const std::regex port ("\\[[^\\[\\]]*lv2:symbol\\s+\"" + symbol + "\"[^\\[\\]]*\\]");
        const std::regex value (property + "\\s+([-+0-9.eE]+)");
        std::smatch portMatch, valueMatch;

        if (! std::regex_search (turtle, portMatch, port))
            return {};

        const std::string portText = portMatch.str();

        if (! std::regex_search (portText, valueMatch, value))
            return {};

        return std::stof (valueMatch.str (1));
    }

    //==============================================================================
    class JalvHost : public testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (screen.isOpen()) << "no X display";

            workDir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("ondravell-jalv-" + juce::String (getpid()), {}, false);
            ASSERT_TRUE (workDir.createDirectory().wasOk());
            ASSERT_TRUE (workDir.getChildFile ("home").createDirectory().wasOk());

            // A server name of our own, so that no other JACK server on the machine is used.
            jackName = "ondravell-jalv-" + std::to_string (getpid()) + "-" + std::to_string (++serverCount);

            jackd = std::make_unique<ChildProcess> (std::vector<std::string> { "jackd", "--no-realtime", "-n", jackName,
                                                                          "-d", "dummy", "-r", "48000", "-p", "256" },
                                               std::map<std::string, std::string> {}, workDir.getChildFile ("jackd.log").getFullPathName().toStdString());
            ASSERT_TRUE (jackd->started());

            ChildProcess waiter ({ "jack_wait", "-s", jackName, "-w", "-t", "15" }, {},
                                 workDir.getChildFile ("jack_wait.log").getFullPathName().toStdString());
            const auto waited = waiter.waitForExit (startTimeoutMs);
            ASSERT_TRUE (ChildProcess::exitedCleanly (waited)) << "jackd did not come up: " << ChildProcess::describe (waited) << "\n"
                                                 << jackd->output();
        }

        void TearDown() override
        {
            jalv.reset();

            if (jackd != nullptr)
            {
                jackd->stop();
                jackd.reset();
            }

            workDir.deleteRecursively();
        }

        /** Starts jalv.gtk3 on the bundle with the given options before the plug-in's URI. */
        void startJalv (std::vector<std::string> options)
        {
            std::vector<std::string> args { "jalv.gtk3" };
            args.insert (args.end(), options.begin(), options.end());
            args.push_back (pluginUri);

            const auto bundleFolder = juce::File (ONDRAVELL_LV2_BUNDLE).getParentDirectory().getFullPathName().toStdString();

            jalv = std::make_unique<ChildProcess> (args, std::map<std::string, std::string> {
                { "LV2_PATH", bundleFolder },
                { "JACK_DEFAULT_SERVER", jackName },
                { "JACK_NO_START_SERVER", "1" },
                { "HOME", workDir.getChildFile ("home").getFullPathName().toStdString() },
                { "GSETTINGS_BACKEND", "memory" } }, workDir.getChildFile ("jalv.log").getFullPathName().toStdString());
        }

        /** jalv's main window, once it shows; 0 when it did not in time. */
        Window waitForJalvWindow()
        {
            Window found = 0;

            waitUntil ([&]
            {
                for (auto window : screen.topLevelsOf (jalv->pid()))
                    if (screen.nameOf (window) == pluginName)
                        found = window;

                return found != 0 || ! jalv->isRunning();
            }, startTimeoutMs);

            return found;
        }

        /** The plug-in's own window inside jalv's, once it has painted; 0 when it did not in time. */
        Window waitForPluginWindow (Window jalvWindow)
        {
            return xtest->waitForPaintedWindow (jalvWindow, editorWidth, editorHeight, [] {}, startTimeoutMs);
        }

        std::string jalvOutput() const    { return jalv != nullptr ? jalv->output() : std::string(); }

        Screen screen;
        std::unique_ptr<XTestUser> xtest = XTestUser::connect();
        juce::File workDir;
        std::string jackName;
        std::unique_ptr<ChildProcess> jackd, jalv;

        static inline int serverCount = 0;
    };

    //==============================================================================
    TEST_F (JalvHost, PluginWindowOpensEmbeddedBelowTheMenuBarAndLooksAsTheEditorDrawsItself)
    {
        ASSERT_NE (xtest, nullptr);

        const auto referenceFile = workDir.getChildFile ("editor.png");
        ChildProcess screenshot ({ ONDRAVELL_EDITOR_SCREENSHOT, referenceFile.getFullPathName().toStdString() }, {},
                            workDir.getChildFile ("screenshot.log").getFullPathName().toStdString());
        const auto rendered = screenshot.waitForExit (startTimeoutMs);
        ASSERT_TRUE (ChildProcess::exitedCleanly (rendered)) << ChildProcess::describe (rendered) << "\n" << screenshot.output();
        const auto reference = juce::ImageFileFormat::loadFrom (referenceFile).convertedToFormat (juce::Image::ARGB);
        ASSERT_EQ (reference.getBounds(), EditorLayout::window());

        startJalv ({});
        const auto jalvWindow = waitForJalvWindow();
        ASSERT_NE (jalvWindow, 0u) << jalvOutput();
        const auto pluginWindow = waitForPluginWindow (jalvWindow);
        ASSERT_NE (pluginWindow, 0u) << "no painted plug-in window in jalv's\n" << jalvOutput();

        // jalv's window fits the plug-in's window exactly, below its menu bar.
        const auto jalvBounds = screen.boundsOf (jalvWindow);
        const auto position = screen.positionIn (pluginWindow, jalvWindow);
        EXPECT_EQ (position.x, 0);
        EXPECT_GT (position.y, 0);
        EXPECT_EQ (jalvBounds.getWidth(), editorWidth);
        EXPECT_EQ (jalvBounds.getHeight(), position.y + editorHeight);

        // The editor paints in steps; wait for the whole of it.
        int difference = 255;

        waitUntil ([&]
        {
            difference = maxPixelDifference (screen.capture (pluginWindow, editorWidth, editorHeight), reference);
            return difference <= pixelTolerance;
        }, startTimeoutMs);

        EXPECT_LE (difference, pixelTolerance);

        if (difference > pixelTolerance)
        {
            const auto shot = juce::File::getCurrentWorkingDirectory().getChildFile ("jalv-plugin-window.png");
            juce::FileOutputStream stream (shot);
            stream.setPosition (0);
            stream.truncate();
            juce::PNGImageFormat().writeImageToStream (screen.capture (pluginWindow, editorWidth, editorHeight), stream);
            ADD_FAILURE() << "jalv's window as shown: " << shot.getFullPathName();
        }
    }

    TEST_F (JalvHost, KnobTurnedWithThePointerReachesTheHostsControlPort)
    {
        ASSERT_NE (xtest, nullptr);

        startJalv ({});
        const auto jalvWindow = waitForJalvWindow();
        ASSERT_NE (jalvWindow, 0u) << jalvOutput();
        const auto pluginWindow = waitForPluginWindow (jalvWindow);
        ASSERT_NE (pluginWindow, 0u) << jalvOutput();

        const auto description = juce::File (ONDRAVELL_LV2_BUNDLE).getChildFile ("dsp.ttl").loadFileAsString().toStdString();
        const auto releaseDefault = portNumber (description, releaseSymbol, "lv2:default");
        ASSERT_TRUE (releaseDefault.has_value());

        // The knobs start at 0 and come to their parameters on the editor's first ticks.
        sleepMs (knobCatchUpMs);

        const juce::RectangleList<int> knobArea (releaseKnob.bounds());
        const auto before = withAreasCleared (screen.capture (pluginWindow, editorWidth, editorHeight), knobArea);
        const auto differenceFromBefore = [&]
        {
            return maxPixelDifference (withAreasCleared (screen.capture (pluginWindow, editorWidth, editorHeight), knobArea), before);
        };

        xtest->dragUp (pluginWindow, releaseCentreX, releaseCentreY, dragPixels, [] {});

        // The value bubble shows over the plug-in's window and goes a second after the
        // drag; then the window is the editor's again, but for the knob that turned (on
        // this X server, without compositing, the editor itself repaints what it uncovers).
        EXPECT_TRUE (waitUntil ([&] { return differenceFromBefore() > 0; }, bubbleLimitMs)) << "no value bubble showed";
        EXPECT_TRUE (waitUntil ([&] { return differenceFromBefore() == 0; }, bubbleLimitMs))
            << "the value bubble's picture stays on the plug-in's window";

        // Ctrl+S with the keyboard on jalv's menu bar (the plug-in's window takes the
        // focus when clicked), then the folder's path in the save dialog.
        const auto stateFolder = workDir.getChildFile ("saved-state");
        Window dialog = 0;

        // A key that comes before GTK has taken in the focus is lost: press again.
        for (int attempt = 0; attempt < 3 && dialog == 0; ++attempt)
        {
            screen.focus (jalvWindow, editorWidth - 10, 5);
            screen.pressKey (XK_s, { XK_Control_L });

            waitUntil ([&]
            {
                for (auto window : screen.topLevelsOf (jalv->pid()))
                    if (window != jalvWindow && ! screen.nameOf (window).empty())
                        dialog = window;

                return dialog != 0;
            }, startTimeoutMs / 3);
        }

        ASSERT_NE (dialog, 0u) << "no save dialog\n" << jalvOutput();

        // The dialog fills in its folder list after it shows; the name box has the
        // focus once it has settled.
        sleepMs (500);
        const auto dialogBounds = screen.boundsOf (dialog);
        screen.focus (dialog, dialogBounds.getWidth() / 2, dialogBounds.getHeight() / 2);
        screen.type (stateFolder.getFullPathName().toStdString());

        const auto stateFile = stateFolder.getChildFile ("state.ttl");
        std::optional<float> release;

        const auto saved = [&]
        {
            release = portNumber (stateFile.loadFileAsString().toStdString(), releaseSymbol, "pset:value");
            return release.has_value();
        };

        const auto dialogOpen = [&]
        {
            const auto windows = screen.topLevelsOf (jalv->pid());
            return std::find (windows.begin(), windows.end(), dialog) != windows.end();
        };

        // The name box lists completions while it is typed into, and an Enter may
        // only close that list: Enter again while the dialog stays.
        for (int attempt = 0; attempt < 3 && dialogOpen(); ++attempt)
        {
            screen.pressKey (XK_Return);
            waitUntil ([&] { return ! dialogOpen(); }, 2000);
        }

        waitUntil (saved, saveTimeoutMs);

        ASSERT_TRUE (release.has_value()) << "no RELEASE in " << stateFile.getFullPathName() << ":\n"
                                          << stateFile.loadFileAsString() << "\n" << jalvOutput();
        EXPECT_GT (*release, *releaseDefault) << "the drag went up";
    }

    TEST_F (JalvHost, ClosingTheWindowEndsJalvCleanly)
    {
        ASSERT_NE (xtest, nullptr);

        startJalv ({});
        const auto jalvWindow = waitForJalvWindow();
        ASSERT_NE (jalvWindow, 0u) << jalvOutput();
        ASSERT_NE (waitForPluginWindow (jalvWindow), 0u) << jalvOutput();

        // Let the UI's idle calls and a few hundred audio blocks run before it goes.
        sleepMs (500);
        ASSERT_TRUE (jalv->isRunning());
        screen.askToClose (jalvWindow);

        const auto exited = jalv->waitForExit (exitTimeoutMs);
        EXPECT_TRUE (ChildProcess::exitedCleanly (exited)) << ChildProcess::describe (exited) << "\n" << jalvOutput();
    }

    TEST_F (JalvHost, GenericControlsComeInHostOrder)
    {
        ASSERT_EQ (atspi_init(), 0) << "AT-SPI could not start (is there a D-Bus session?)";

        startJalv ({ "-g" });
        std::vector<std::string> labels;

        waitUntil ([&]
        {
            labels = labelsOfProcess (jalv->pid());
            return labels.size() > controlsInHostOrder.size() || ! jalv->isRunning();
        }, startTimeoutMs);

        // GTK's labels end in a colon.
        for (auto& label : labels)
            if (! label.empty() && label.back() == ':')
                label.pop_back();

        // The twelve, then the meter jalv draws for the rattle's level (the latency
        // is not for the generic controls).
        auto expected = controlsInHostOrder;
        expected.push_back ("Rattle Level");
        EXPECT_EQ (labels, expected) << jalvOutput();

        atspi_exit();
    }
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // GTK's dialogs come and go while the tests look at the windows.
    ignoreXErrors();

    return RUN_ALL_TESTS();
}
