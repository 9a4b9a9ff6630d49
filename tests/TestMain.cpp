#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

/* A plug-in host must handle X errors: without a window manager (as under Xvfb) the
   window hints that JUCE sets on new windows raise harmless BadAtom errors, and Xlib's
   default handler would end the process. JUCE installs its own handler only in
   stand-alone applications. */
static int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);

    // Processors, editors and hosted plug-ins expect JUCE's message manager.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
