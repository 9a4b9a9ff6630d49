#include "support/MessageLoop.h"
#include "plugin/editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>

/*  A host the way the strictest ones are: it keeps Xlib's default error handler,
    which ends the process at the first X error, and it runs on an X server of its
    own with no window manager (CTest starts this program under a fresh Xvfb, so no
    other program has left atoms behind). It makes the plug-in's editor before it
    has a window of its own, as hosts do, then embeds the editor in that window.
*/
namespace
{
    /** The host's connection to the X server, open from its start, and the top-level
        window it makes with plain Xlib once it shows a plug-in. */
    struct HostWindow
    {
        HostWindow()  : display (XOpenDisplay (nullptr)) {}

        void open()
        {
            window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0,
                                          EditorLayout::width, EditorLayout::height, 0, 0, 0);
            Atom deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
            XSetWMProtocols (display, window, &deleteWindow, 1);
            XMapWindow (display, window);
            XSync (display, False);
        }

        ~HostWindow()
        {
            if (display == nullptr)
                return;

            if (window != 0)
                XDestroyWindow (display, window);

            XCloseDisplay (display);
        }

        Display* const display;
        Window window = 0;
    };
}

TEST (EditorWithoutWindowManager, OpensInAHostWindowAndClosesWithXlibsDefaultErrorHandler)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run under an X server";

    HostWindow host;
    ASSERT_NE (host.display, nullptr);

    OndravellAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    pumpMessages (200);

    host.open();

    editor->setVisible (true);
    editor->addToDesktop (0, (void*) (juce::pointer_sized_uint) host.window);
    pumpMessages (300);
    EXPECT_TRUE (editor->isOnDesktop());
    EXPECT_EQ (editor->getWidth(), EditorLayout::width);

    // Turning a knob brings up the value bubble, a desktop window of its own.
    auto* knob = dynamic_cast<juce::Slider*> (editor->getChildComponent (0));
    ASSERT_NE (knob, nullptr);
    knob->setValue (0.6, juce::sendNotificationSync);
    pumpMessages (200);

    editor = nullptr;
    pumpMessages (100);
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Deliberately no XSetErrorHandler: an X error ends this process, as in such hosts.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
