/*
 * Reads window trees, window states and pixels from an X display through plain Xlib calls. The
 * search for an innermost window walks the tree with childrenOf and tests each window with
 * isShownWithSize, which rests on stateOf. Nothing is cached: every call asks the server again, so
 * an answer may be out of date as soon as a window changes.
 */
#include "XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <deque>

namespace
{
    // Scales one colour channel to 0..255 whatever its width. With the 5-bit mask 0xF800, a field
    // of 16 becomes 16 * 255 / 31 = 131 and the full 31 becomes 255. An empty mask must return
    // early, or the search for its lowest bit would never end.
    int channel (unsigned long pixel, unsigned long mask)
    {
        if (mask == 0)
            return 0;

        int shift = 0;

        while (((mask >> shift) & 1) == 0)
            ++shift;

        return (int) (((pixel & mask) >> shift) * 255 / (mask >> shift));
    }
}

std::vector<XScreen::WindowId> XScreen::childrenOf (Display* display, WindowId window)
{
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    std::vector<WindowId> result;

    if (XQueryTree (display, window, &root, &parent, &list, &count) != 0 && list != nullptr)
    {
        // Xlib allocated the list, so it is copied and then released with XFree. A window without
        // children gives a null list.
        result.assign (list, list + count);
        XFree (list);
    }

    return result;
}

std::optional<XScreen::WindowState> XScreen::stateOf (Display* display, WindowId window)
{
    XWindowAttributes attributes {};

    // For a vanished window the X error handler runs before the 0 arrives here; Xlib's default
    // handler would end the program.
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return {};

    return WindowState { attributes.x, attributes.y, attributes.width, attributes.height,
                         attributes.map_state == IsViewable, attributes.override_redirect != 0 };
}

bool XScreen::isShownWithSize (Display* display, WindowId window, int width, int height)
{
    const auto state = stateOf (display, window);
    return state.has_value() && state->viewable && state->width == width && state->height == height;
}

// The top window itself is never a candidate. Of several matches at the same depth, the one
// visited last wins.
XScreen::WindowId XScreen::innermostShownWithSize (Display* display, WindowId top, int width, int height)
{
    WindowId found = 0;
    std::deque<WindowId> toVisit { top };

    // Breadth first, so the last match is one of the deepest.
    while (! toVisit.empty())
    {
        const auto window = toVisit.front();
        toVisit.pop_front();

        for (auto child : childrenOf (display, window))
        {
            if (isShownWithSize (display, child, width, height))
                found = child;

            toVisit.push_back (child);
        }
    }

    return found;
}

std::optional<XScreen::Pixels> XScreen::capture (Display* display, WindowId window, int width, int height)
{
    XSync (display, False);
    // The whole rectangle must lie within a viewable window, otherwise the server refuses with an
    // X error and there is no image.
    auto* image = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return {};

    Pixels pixels { width, height, std::vector<uint32_t> ((size_t) (width * height)) };

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto p = XGetPixel (image, x, y);
            // Red 0x12, green 0x34 and blue 0x56 become 0x123456, whatever pixel layout the
            // display uses.
            pixels.rgb[(size_t) (y * width + x)] = (uint32_t) ((channel (p, image->red_mask) << 16)
                                                               | (channel (p, image->green_mask) << 8)
                                                               | channel (p, image->blue_mask));
        }

    XDestroyImage (image);
    return pixels;
}
