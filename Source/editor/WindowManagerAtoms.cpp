// The X11 declarations are wanted in this file only: they define macros (None,
// Bool, Status ...) that other code must not see.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "WindowManagerAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

void WindowManagerAtoms::makeSureTheyExist()
{
   #if JUCE_LINUX || JUCE_BSD
    static const bool done = []
    {
        // The atoms JUCE's window code uses unchecked once it has looked them up.
        const char* const names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE" };

        // A short connection of our own: JUCE's would look the atoms up as it opens.
        auto* x11 = juce::X11Symbols::getInstance();

        if (! x11->loadAllSymbols())
            return false;

        if (auto* display = x11->xOpenDisplay (nullptr))
        {
            for (auto* name : names)
                x11->xInternAtom (display, name, False);

            x11->xCloseDisplay (display);
        }

        return true;
    }();

    juce::ignoreUnused (done);
   #endif
}
