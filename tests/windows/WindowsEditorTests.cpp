/*
    The scanned VST3's editor in a window of a Windows host built on JUCE: it opens at
    its fixed size and draws what docs/editor.png shows, read back from the window as
    Windows holds it; and its about card's link, clicked with the mouse, opens the
    maker's site through the system's default browser.
*/

#include "ScannedVst3.h"
#include "WindowsDesktop.h"

#include "plugin/editor/EditorLayout.h"

#include <gtest/gtest.h>

#include <utility>

#include <windows.h>

namespace
{
    void runMessagesForMs (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** The scanned VST3's editor on the desktop, as a host shows it, once it has drawn
        the knobs at their values. */
    struct ShownVst3Editor
    {
        explicit ShownVst3Editor (juce::VST3PluginFormat& format)
        {
            instance = ScannedVst3::load (format, 48000.0, 512, error);

            if (instance == nullptr)
                return;

            instance->prepareToPlay (48000.0, 512);
            editor.reset (instance->createEditorIfNeeded());

            if (editor == nullptr)
                return;

            editor->setTopLeftPosition (40, 40);
            editor->addToDesktop (0);
            editor->setVisible (true);
            runMessagesForMs (500);

            // Wine reports no vertical blank, on which JUCE 7.0.5 repaints under Windows: the
            // window has drawn once, before the knobs read their values. Showing it again
            // draws it anew, as a real Windows does at its next frame.
            editor->setVisible (false);
            runMessagesForMs (200);
            editor->setVisible (true);
            runMessagesForMs (800);
        }

        ~ShownVst3Editor()
        {
            editor.reset();
            runMessagesForMs (100);
        }

        HWND window() const    { return static_cast<HWND> (editor->getWindowHandle()); }

        juce::String error;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    /** Wine's default browser, as a Wine prefix has it, pointed for the object's lifetime
        at a recorder that writes each address it is asked to open into a file of its own:
        Windows opens a web link through the handler the registry names for its protocol,
        which in a Wine prefix is winebrowser, and winebrowser runs the first program of its
        "Browsers" setting that starts, with the address after the program's own arguments.
        So what the recorder writes is what a real browser would have been given. The
        setting the prefix had is put back afterwards. */
    class RecordingBrowser
    {
    public:
        RecordingBrowser()
        {
            using UnixFileName = char* (CDECL*) (LPCWSTR);
            const auto unixFileName = reinterpret_cast<UnixFileName> (reinterpret_cast<void*> (
                                          GetProcAddress (GetModuleHandleW (L"kernel32.dll"), "wine_get_unix_file_name")));

            if (unixFileName == nullptr)
                return;

            record.getFile().create();
            auto* unixRecord = unixFileName (record.getFile().getFullPathName().toWideCharPointer());

            if (unixRecord == nullptr)
                return;

            const auto browsers = juce::String ("\"" ONDRAVELL_BROWSER_RECORDER "\" \"") + juce::String (unixRecord) + "\"";
            HeapFree (GetProcessHeap(), 0, unixRecord);

            if (RegCreateKeyExW (HKEY_CURRENT_USER, settingKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                 nullptr, &key, nullptr) != ERROR_SUCCESS)
                return;

            DWORD size = sizeof (previous);
            const auto query = RegQueryValueExW (key, settingName, nullptr, &previousType, reinterpret_cast<BYTE*> (previous), &size);
            hadPrevious = query == ERROR_SUCCESS;
            previousSize = size;

            // A setting too long to be put back is left alone.
            if (! hadPrevious && query != ERROR_FILE_NOT_FOUND)
            {
                RegCloseKey (std::exchange (key, nullptr));
                return;
            }

            set = RegSetValueExW (key, settingName, 0, REG_SZ, reinterpret_cast<const BYTE*> (browsers.toWideCharPointer()),
                                  (DWORD) ((size_t) (browsers.length() + 1) * sizeof (wchar_t))) == ERROR_SUCCESS;
        }

        ~RecordingBrowser()
        {
            if (key != nullptr)
            {
                if (hadPrevious)
                    RegSetValueExW (key, settingName, 0, previousType, reinterpret_cast<const BYTE*> (previous), previousSize);
                else
                    RegDeleteValueW (key, settingName);

                RegCloseKey (key);
            }
        }

        /** False where the prefix's browser cannot be replaced: outside Wine, or without
            access to the setting. */
        bool isRecording() const    { return set; }

        /** Every address opened so far, one a line, after waiting up to the given time for
            the first: the browser is started by another process of Wine's. */
        juce::StringArray addressesOpened (int waitForFirstMs) const
        {
            for (auto waited = 0; waited < waitForFirstMs && record.getFile().getSize() == 0; waited += 100)
                runMessagesForMs (100);

            juce::StringArray lines;
            lines.addLines (record.getFile().loadFileAsString());
            lines.removeEmptyStrings();
            return lines;
        }

    private:
        static constexpr const wchar_t* settingKey = L"Software\\Wine\\WineBrowser";
        static constexpr const wchar_t* settingName = L"Browsers";

        juce::TemporaryFile record { ".txt" };
        HKEY key = nullptr;
        bool set = false, hadPrevious = false;
        DWORD previousType = REG_SZ, previousSize = 0;
        wchar_t previous[1024] {};
    };
}

TEST (WindowsVst3Editor, OpensAtItsFixedSizeAndDrawsTheWindowTheReadmeShows)
{
    juce::VST3PluginFormat format;
    ShownVst3Editor shown (format);
    ASSERT_NE (shown.instance, nullptr) << shown.error;
    ASSERT_NE (shown.editor, nullptr);
    EXPECT_EQ (shown.editor->getWidth(), BuiltPlugins::editorWidth);
    EXPECT_EQ (shown.editor->getHeight(), BuiltPlugins::editorHeight);

    EXPECT_LE (WindowsDesktop::differenceFromTheReadmePicture (shown.window(), "ondravell-windows-editor.png"), 2)
        << "written to the temporary folder as ondravell-windows-editor.png";

    shown.editor.reset();
    runMessagesForMs (100);
    EXPECT_EQ (shown.instance->getActiveEditor(), nullptr);
}

// The user's way there: a click on the product's name shows the about card, a click on its
// link opens the maker's site, once, in the browser the system has.
TEST (WindowsVst3Editor, AboutCardsLinkClickedWithTheMouseOpensTheMakersSiteInTheDefaultBrowser)
{
    RecordingBrowser browser;

    if (! browser.isRecording())
        GTEST_SKIP() << "not under Wine: the system's own browser would open";

    juce::VST3PluginFormat format;
    ShownVst3Editor shown (format);
    ASSERT_NE (shown.instance, nullptr) << shown.error;
    ASSERT_NE (shown.editor, nullptr);

    WindowsDesktop::clickAt (shown.window(), EditorLayout::logoArea().getCentre(), runMessagesForMs);

    // The link is centred on the card's bottom line, 16 pixels high.
    const auto link = EditorLayout::aboutCard().getPosition() + juce::Point<int> (EditorLayout::aboutCardWidth / 2, 176);
    WindowsDesktop::clickAt (shown.window(), link, runMessagesForMs);

    EXPECT_EQ (browser.addressesOpened (10000).joinIntoString (" ").toStdString(), "https://halvenbrook.example/")
        << "the addresses the browser was given, in order";
}
