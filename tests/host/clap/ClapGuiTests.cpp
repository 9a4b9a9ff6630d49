/*
    The built Ondravell.clap's editor as a Linux CLAP host embeds it: created for
    X11, parented to a window of the host's, sized, shown and destroyed, with the
    host's own main loop running the timers and file descriptors the plug-in
    registers (the host runs no JUCE). Every X error anyone in this process causes
    is counted and fails the test. CTest also runs these on a fresh X server of
    their own, where no window manager runs and nothing another test did is left.
*/

#include "BareClapHost.h"
#include "support/XScreen.h"

#include <gtest/gtest.h>

#include <algorithm>

// Last: Xlib's macros (None, Bool, Status...) would clash with anything after it.
#include <X11/Xlib.h>

using BareClap::Host;
using BareClap::Instance;

namespace
{
    constexpr int editorShowLimitMs = 5000, afterCloseMs = 300;
    constexpr int numCycles = 20;

    int numXErrors = 0;
    std::string lastXError;

    int countXError (Display* display, XErrorEvent* event)
    {
        ++numXErrors;
        char text[128] {};
        XGetErrorText (display, event->error_code, text, sizeof (text));
        lastXError = std::string (text) + " (request " + std::to_string ((int) event->request_code) + ")";
        return 0;
    }

    /** Xlib has one error handler per process, which JUCE inside the plug-in sets
        to its own, silent one whenever it opens its display: after each call into
        the plug-in the count takes it back. */
    void watchXErrors()     { XSetErrorHandler (countXError); }

    /** The host's connection, and a top-level window of its own to embed in. */
    class HostWindow
    {
    public:
        HostWindow (Display* d, int width, int height)
            : display (d),
              window (XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0))
        {
            XMapWindow (display, window);
            XSync (display, False);
        }

        ~HostWindow()
        {
            XDestroyWindow (display, window);
            XSync (display, False);
        }

        clap_window asClapWindow() const
        {
            clap_window w {};
            w.api = CLAP_WINDOW_API_X11;
            w.x11 = window;
            return w;
        }

        int countShownChildren (int width, int height) const
        {
            XSync (display, False);
            const auto children = XScreen::childrenOf (display, window);
            return (int) std::count_if (children.begin(), children.end(), [&] (XScreen::WindowId child)
            {
                return XScreen::isShownWithSize (display, child, width, height);
            });
        }

    private:
        Display* const display;
        const Window window;
    };

    class ClapGui  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_NE (display, nullptr) << "run under an X server";
            ASSERT_NE (BareClap::Module::factory(), nullptr) << "cannot load " << BareClap::pluginPath() << ": " << BareClap::Module::loadError();
            numXErrors = 0;
            watchXErrors();
        }

        void TearDown() override
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }

        /** Creates the editor in the host's window, shows it at its fixed size and
            runs the host's loop until it shows there. */
        void open (Instance& instance, HostWindow& window)
        {
            const auto* gui = instance.gui;
            ASSERT_TRUE (gui->create (instance.get(), CLAP_WINDOW_API_X11, false));
            watchXErrors();

            uint32_t width = 0, height = 0;
            ASSERT_TRUE (gui->get_size (instance.get(), &width, &height));
            EXPECT_EQ ((int) width, BuiltPlugins::editorWidth);
            EXPECT_EQ ((int) height, BuiltPlugins::editorHeight);
            EXPECT_FALSE (gui->can_resize (instance.get()));

            const auto parent = window.asClapWindow();
            ASSERT_TRUE (gui->set_parent (instance.get(), &parent));
            watchXErrors();
            EXPECT_TRUE (gui->set_size (instance.get(), width, height)) << "its own fixed size";
            EXPECT_TRUE (gui->show (instance.get()));
            watchXErrors();

            host.runMainLoop (200, editorShowLimitMs, [&]
            {
                watchXErrors();
                return window.countShownChildren (BuiltPlugins::editorWidth, BuiltPlugins::editorHeight) > 0;
            });

            EXPECT_EQ (window.countShownChildren (BuiltPlugins::editorWidth, BuiltPlugins::editorHeight), 1)
                << "the editor does not show inside the host's window";
            EXPECT_GT (host.numTimers() + host.numFds(), 0u) << "the editor runs nothing through the host's loop";
        }

        void runAfterClosing()
        {
            host.runMainLoop (afterCloseMs, afterCloseMs, [] { watchXErrors(); return true; });
            watchXErrors();
        }

        Display* display = XOpenDisplay (nullptr);
        Host host;
    };
}

TEST_F (ClapGui, OpensInTheHostsWindowAndClosesAgainTwentyTimes)
{
    Instance instance (host);
    ASSERT_TRUE (instance.isValid());
    ASSERT_NE (instance.gui, nullptr);
    EXPECT_TRUE (instance.gui->is_api_supported (instance.get(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (instance.gui->is_api_supported (instance.get(), CLAP_WINDOW_API_WAYLAND, false));
    ASSERT_TRUE (instance.activate (48000.0, 1, 512));
    ASSERT_TRUE (instance.startProcessing());

    for (int cycle = 0; cycle < numCycles; ++cycle)
    {
        SCOPED_TRACE ("cycle " + std::to_string (cycle));
        HostWindow window (display, BuiltPlugins::editorWidth, BuiltPlugins::editorHeight);
        open (instance, window);

        EXPECT_TRUE (instance.gui->hide (instance.get()));
        instance.gui->destroy (instance.get());
        runAfterClosing();

        EXPECT_EQ (window.countShownChildren (BuiltPlugins::editorWidth, BuiltPlugins::editorHeight), 0)
            << "the editor stays in the host's window after closing";
        EXPECT_EQ (host.numTimers(), 0u) << "a timer left registered after the editor went";
        EXPECT_EQ (host.numFds(), 0u) << "a file descriptor left registered after the editor went";

        if (HasFailure())
            break;
    }

    EXPECT_EQ (numXErrors, 0) << lastXError;
}

TEST_F (ClapGui, DestroyingThePluginWithItsEditorOpenTakesTheEditorWithIt)
{
    {
        HostWindow window (display, BuiltPlugins::editorWidth, BuiltPlugins::editorHeight);

        {
            Instance instance (host);
            ASSERT_TRUE (instance.isValid());
            ASSERT_NE (instance.gui, nullptr);
            ASSERT_TRUE (instance.activate (48000.0, 1, 512));
            open (instance, window);

            // No hide, no gui destroy: the host destroys the plug-in as it is.
        }

        runAfterClosing();
        EXPECT_EQ (window.countShownChildren (BuiltPlugins::editorWidth, BuiltPlugins::editorHeight), 0);
        EXPECT_EQ (host.numTimers() + host.numFds(), 0u) << "registrations left for a plug-in that is gone";
    }

    // A new instance opens its editor as before.
    HostWindow window (display, BuiltPlugins::editorWidth, BuiltPlugins::editorHeight);
    Instance instance (host);
    ASSERT_TRUE (instance.isValid());
    open (instance, window);
    instance.gui->destroy (instance.get());
    runAfterClosing();

    EXPECT_EQ (numXErrors, 0) << lastXError;
}
