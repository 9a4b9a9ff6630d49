#pragma once

#include "BuiltPlugins.h"
#include "support/PixelComparison.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

#include <windows.h>

/*  What the Windows host tests do on the desktop as a user and a host would: read a
    window's pixels as Windows holds them, click with the mouse, and compare an editor's
    window with the picture the README shows.
*/
namespace WindowsDesktop
{
    /** The client area of a window, as Windows holds its pixels (children included). */
    inline juce::Image captureClientArea (HWND window, int width, int height)
    {
        juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
        auto* source = GetDC (window);
        auto* memory = CreateCompatibleDC (source);

        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;   // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;

        void* bits = nullptr;
        auto* bitmap = CreateDIBSection (memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        auto* previous = SelectObject (memory, bitmap);
        BitBlt (memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
        GdiFlush();

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const auto* pixel = static_cast<const std::uint8_t*> (bits) + 4 * ((size_t) y * (size_t) width + (size_t) x);
                image.setPixelAt (x, y, juce::Colour (pixel[2], pixel[1], pixel[0]));
            }
        }

        SelectObject (memory, previous);
        DeleteObject (bitmap);
        DeleteDC (memory);
        ReleaseDC (window, source);
        return image;
    }

    /** The largest difference of any pixel of a window's client area from docs/editor.png,
        or 255 when the picture cannot be read. Beyond the comparison's tolerance the window
        is written to the temporary folder under the given name, to be looked at. */
    inline int differenceFromTheReadmePicture (HWND window, const char* nameWhenDifferent)
    {
        const auto shown = captureClientArea (window, BuiltPlugins::editorWidth, BuiltPlugins::editorHeight);
        const auto expected = juce::ImageFileFormat::loadFrom (juce::File (ONDRAVELL_EDITOR_PICTURE));

        if (! expected.isValid() || expected.getWidth() != BuiltPlugins::editorWidth || expected.getHeight() != BuiltPlugins::editorHeight)
            return 255;

        const auto difference = maxPixelDifference (shown.convertedToFormat (juce::Image::ARGB),
                                                    expected.convertedToFormat (juce::Image::ARGB));

        if (difference > 2)
            juce::PNGImageFormat().writeImageToStream (shown, *juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                                 .getChildFile (nameWhenDifferent).createOutputStream());

        return difference;
    }

    /** A left click at a point of the client area of a window, as the mouse makes it: the
        pointer moved there, then the button pressed and released, each as input from the
        mouse (SendInput), which Windows hit-tests to whichever window is under the pointer
        and delivers with its own button state and capture, as it delivers a user's click.
        Between the steps the caller's loop runs, as a user's hand leaves it time to. */
    template <typename RunLoop>
    void clickAt (HWND window, juce::Point<int> point, RunLoop&& runLoopForMs)
    {
        POINT onScreen { point.x, point.y };
        ClientToScreen (window, &onScreen);

        // Absolute mouse positions are in 0-65535 across the primary screen.
        const auto width = GetSystemMetrics (SM_CXSCREEN), height = GetSystemMetrics (SM_CYSCREEN);
        const auto sendMouse = [&] (DWORD flags)
        {
            INPUT input {};
            input.type = INPUT_MOUSE;
            input.mi.dx = MulDiv (onScreen.x, 65535, width - 1);
            input.mi.dy = MulDiv (onScreen.y, 65535, height - 1);
            input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
            SendInput (1, &input, sizeof (input));
        };

        sendMouse (MOUSEEVENTF_MOVE);
        runLoopForMs (150);
        sendMouse (MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN);
        runLoopForMs (100);
        sendMouse (MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTUP);
        runLoopForMs (150);
    }
}
