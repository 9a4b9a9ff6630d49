/*
 * Asks the X server about windows, copies their pixels into plain RGB values and saves those to
 * disk. No state is kept between calls, so an answer holds only for the moment of the query and a
 * window may change right after it. The size search walks the window tree and tests children by
 * their attributes; a capture checks its area against the same attributes before it fetches the
 * image.
 */
#include "XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <deque>
#include <fstream>

namespace
{
    // Scales one colour field of a pixel to 0..255, whatever its width. With mask 0xf800 the shift
    // is 11 and the field's maximum 31, so a field value of 16 gives 16 * 255 / 31 = 131, and 31
    // gives 255.
    int channel (unsigned long pixel, unsigned long mask)
    {
        // An empty mask has no set bit for the loop below to stop at, and would make the divisor
        // zero.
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

    // XQueryTree returns 0 on failure and leaves the list null for a window without children; both
    // give an empty result. The list is Xlib's allocation, so it is copied and then freed.
    if (XQueryTree (display, window, &root, &parent, &list, &count) != 0 && list != nullptr)
    {
        result.assign (list, list + count);
        XFree (list);
    }

    return result;
}

std::optional<XScreen::WindowState> XScreen::stateOf (Display* display, WindowId window)
{
    XWindowAttributes attributes {};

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
            // Only children are tested, so top itself is never the answer. Among matches at the
            // same depth the one visited last wins.
            if (isShownWithSize (display, child, width, height))
                found = child;

            toVisit.push_back (child);
        }
    }

    return found;
}

std::optional<XScreen::Point> XScreen::screenPositionOf (Display* display, WindowId window)
{
    int x = 0, y = 0;
    Window child = 0;

    if (XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child) == 0)
        return {};

    return Point { x, y };
}

std::optional<XScreen::Pixels> XScreen::capture (Display* display, WindowId window, int width, int height)
{
    return capture (display, window, 0, 0, width, height);
}

std::optional<XScreen::Pixels> XScreen::capture (Display* display, WindowId window, int x, int y, int width, int height)
{
    const auto state = stateOf (display, window);

    // XGetImage raises an X error for an area reaching outside the window, so such areas are
    // turned away first. In a window 100 wide, x 60 with width 40 passes and x 61 does not.
    if (! state.has_value() || x < 0 || y < 0 || width <= 0 || height <= 0
         || x + width > state->width || y + height > state->height)
        return {};

    XSync (display, False);
    auto* image = XGetImage (display, window, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return {};

    Pixels pixels { width, height, std::vector<uint32_t> ((size_t) (width * height)) };

    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            const auto p = XGetPixel (image, column, row);
            pixels.rgb[(size_t) (row * width + column)] = (uint32_t) ((channel (p, image->red_mask) << 16)
                                                                      | (channel (p, image->green_mask) << 8)
                                                                      | channel (p, image->blue_mask));
        }

    // Frees the image's pixel data along with its structure, so it comes after the last XGetPixel.
    XDestroyImage (image);
    return pixels;
}

bool XScreen::writePpm (const Pixels& pixels, const std::string& path)
{
    std::ofstream file (path, std::ios::binary);
    file << "P6\n" << pixels.width << " " << pixels.height << "\n255\n";

    for (auto rgb : pixels.rgb)
    {
        const char channels[] { (char) ((rgb >> 16) & 0xff), (char) ((rgb >> 8) & 0xff), (char) (rgb & 0xff) };
        file.write (channels, sizeof (channels));
    }

    // A failed open also ends up here as false, since the writes above do not clear the stream's
    // error state.
    return file.good();
}
