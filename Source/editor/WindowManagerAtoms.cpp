#include "WindowManagerAtoms.h"

#if defined (__linux__) || defined (__FreeBSD__)
 #include <dlfcn.h>
#endif

#if defined (__linux__) || defined (__FreeBSD__)
namespace
{
    /*  The connection that interned the atoms stays open while the binary is
        loaded: an X server without other clients (a fresh Xvfb, before the host
        has opened its own display) resets when its last client leaves, and a
        reset forgets every atom.

        This runs while the binary is being loaded, before JUCE has made any of
        its objects, so it reaches Xlib directly rather than through JUCE's loader.
    */
    class AtomConnection
    {
    public:
        AtomConnection()
        {
            using OpenDisplay = void* (*) (const char*);
            using InternAtom  = unsigned long (*) (void*, const char*, int);

            // The atoms JUCE's window code uses unchecked once it has looked them up.
            const char* const names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE" };

            // Xlib stays loaded: unloading it can run its exit handlers twice.
            auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

            if (library == nullptr)
                return;

            const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
            const auto internAtom  = reinterpret_cast<InternAtom>  (dlsym (library, "XInternAtom"));
            closeDisplay           = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));

            if (openDisplay == nullptr || internAtom == nullptr || closeDisplay == nullptr)
                return;

            display = openDisplay (nullptr);

            if (display != nullptr)
                for (auto* name : names)
                    internAtom (display, name, 0);
        }

        ~AtomConnection()
        {
            if (display != nullptr)
                closeDisplay (display);
        }

    private:
        using CloseDisplay = int (*) (void*);

        void* display = nullptr;
        CloseDisplay closeDisplay = nullptr;
    };
}
#endif

void WindowManagerAtoms::makeSureTheyExist()
{
   #if defined (__linux__) || defined (__FreeBSD__)
    static const AtomConnection connection;
    (void) connection;
   #endif
}
