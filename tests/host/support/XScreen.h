#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

//==============================================================================
/**
    The X display as the host tests look at it: the windows below a window, where
    they are and whether they show, and their pixels.

    X11's headers stay in XScreen.cpp, since their macros (None, Bool, Status...)
    clash with JUCE and the VST headers: a display is Xlib's struct, a window its
    id. Nothing here sets an X error handler; each program keeps its own.
*/
namespace XScreen
{
    using WindowId = unsigned long;

    /** The windows directly inside a window (the root window's are the top-level
        ones), bottom to top; empty if the window is gone. */
    std::vector<WindowId> childrenOf (_XDisplay*, WindowId);

    struct WindowState
    {
        int x = 0, y = 0, width = 0, height = 0;
        bool viewable = false, overrideRedirect = false;
    };

    /** Where the window is in its parent and whether it shows; nothing if it is gone. */
    std::optional<WindowState> stateOf (_XDisplay*, WindowId);

    /** Where the window's top left corner is on the screen; nothing if it is gone. */
    struct Point { int x = 0, y = 0; };
    std::optional<Point> screenPositionOf (_XDisplay*, WindowId);

    /** Whether the window shows (is mapped, as are its ancestors) at the given size. */
    bool isShownWithSize (_XDisplay*, WindowId, int width, int height);

    /** The innermost window below top that shows at the given size; 0 when none does. */
    WindowId innermostShownWithSize (_XDisplay*, WindowId top, int width, int height);

    /** The top left width x height pixels of a window, 0xRRGGBB row by row. */
    struct Pixels
    {
        int width = 0, height = 0;
        std::vector<uint32_t> rgb;

        uint32_t at (int x, int y) const    { return rgb[(size_t) (y * width + x)]; }
    };

    /** Nothing if the window is gone or smaller. */
    std::optional<Pixels> capture (_XDisplay*, WindowId, int width, int height);

    /** The width x height pixels at x, y of a window; nothing if it is gone or the area
        is not inside it. */
    std::optional<Pixels> capture (_XDisplay*, WindowId, int x, int y, int width, int height);

    /** Writes the pixels as a binary PPM file, for a person to look at; false if it cannot. */
    bool writePpm (const Pixels&, const std::string& path);
}
