#include "WindowManagerAtoms.h"

#if defined (__linux__) || defined (__FreeBSD__)
 #include <dlfcn.h>
#endif

void WindowManagerAtoms::makeSureTheyExist()
{
   #if defined (__linux__) || defined (__FreeBSD__)
    // This runs while the binary is being loaded, before JUCE has made any of its
    // objects, so it reaches Xlib directly rather than through JUCE's loader.
    static const bool done = []
    {
        using Display = void;
        using OpenDisplay  = Display* (*) (const char*);
        using InternAtom   = unsigned long (*) (Display*, const char*, int);
        using CloseDisplay = int (*) (Display*);

        // The atoms JUCE's window code uses unchecked once it has looked them up.
        const char* const names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE" };

        auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

        if (library == nullptr)
            return false;

        const auto openDisplay  = reinterpret_cast<OpenDisplay>  (dlsym (library, "XOpenDisplay"));
        const auto internAtom   = reinterpret_cast<InternAtom>   (dlsym (library, "XInternAtom"));
        const auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));

        if (openDisplay != nullptr && internAtom != nullptr && closeDisplay != nullptr)
        {
            // A short connection of our own: JUCE's looks the atoms up as it opens.
            if (auto* display = openDisplay (nullptr))
            {
                for (auto* name : names)
                    internAtom (display, name, 0);

                closeDisplay (display);
            }
        }

        // Xlib stays loaded: unloading it can run its exit handlers twice.
        return true;
    }();

    (void) done;
   #endif
}
