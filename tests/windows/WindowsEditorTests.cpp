/*
    The scanned VST3's editor in a window of a Windows host built on JUCE: it opens at
    its fixed size and draws what docs/editor.png shows, read back from the window as
    Windows holds it.
*/

#include "ScannedVst3.h"
#include "support/PixelComparison.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace
{
    /** The client area of a window, as Windows holds its pixels (children included). */
    juce::Image captureClientArea (HWND window, int width, int height)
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
}

TEST (WindowsVst3Editor, OpensAtItsFixedSizeAndDrawsTheWindowTheReadmeShows)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = ScannedVst3::load (format, 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (48000.0, 512);

    ASSERT_TRUE (instance->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), BuiltPlugins::editorWidth);
    EXPECT_EQ (editor->getHeight(), BuiltPlugins::editorHeight);

    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    // Wine reports no vertical blank, on which JUCE 7.0.5 repaints under Windows: the
    // window has drawn once, before the knobs read their values. Showing it again
    // draws it anew, as a real Windows does at its next frame.
    editor->setVisible (false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (800);

    const auto shown = captureClientArea (static_cast<HWND> (editor->getWindowHandle()),
                                          BuiltPlugins::editorWidth, BuiltPlugins::editorHeight);
    const auto expected = juce::ImageFileFormat::loadFrom (juce::File (ONDRAVELL_EDITOR_PICTURE));
    ASSERT_TRUE (expected.isValid());
    ASSERT_EQ (expected.getWidth(), BuiltPlugins::editorWidth);
    ASSERT_EQ (expected.getHeight(), BuiltPlugins::editorHeight);

    const auto difference = maxPixelDifference (shown.convertedToFormat (juce::Image::ARGB),
                                                expected.convertedToFormat (juce::Image::ARGB));

    if (difference > 2)
        juce::PNGImageFormat().writeImageToStream (shown, *juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                             .getChildFile ("ondravell-windows-editor.png").createOutputStream());

    EXPECT_LE (difference, 2) << "written to the temporary folder as ondravell-windows-editor.png";

    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
}
