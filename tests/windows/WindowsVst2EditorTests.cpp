/*
    The built VST 2.4 plug-in's editor in a Windows host's own window, the host as a
    Windows host is: it opens the editor in a window of its own class, pumps its thread's
    messages and sends effEditIdle from a timer while the editor is open; the window's
    pixels, read back as Windows holds them, are those of docs/editor.png.
*/

#include "BuiltVst2Plugin.h"
#include "WindowsDesktop.h"
#include "support/WindowsMessages.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace
{
    VstIntPtr windowsHost (AEffect*, int opcode, int, VstIntPtr, void*, float)
    {
        return opcode == audioMasterVersion ? 2400 : 0;
    }

    /** A host's plug-in window: a plain window of the host's own class, whose client area
        is the editor's size, and whose timer sends the editor its idle calls as hosts do
        (about 50 a second). */
    class HostWindow
    {
    public:
        HostWindow (AEffect& effectToIdle, int width, int height)
        {
            WNDCLASSEXW windowClass {};
            windowClass.cbSize = sizeof (windowClass);
            windowClass.lpfnWndProc = windowProcedure;
            windowClass.hInstance = GetModuleHandleW (nullptr);
            windowClass.lpszClassName = className;
            windowClass.hCursor = LoadCursor (nullptr, IDC_ARROW);
            RegisterClassExW (&windowClass);

            handle = CreateWindowExW (0, className, L"Ondravell", WS_POPUP | WS_CLIPCHILDREN,
                                      40, 40, width, height, nullptr, nullptr, windowClass.hInstance, nullptr);
            SetWindowLongPtrW (handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (&effectToIdle));
        }

        ~HostWindow()
        {
            if (handle != nullptr)
                DestroyWindow (handle);
        }

        void startIdling()   { SetTimer (handle, idleTimer, 20, nullptr); }
        void stopIdling()    { KillTimer (handle, idleTimer); }

        HWND handle = nullptr;

    private:
        static constexpr const wchar_t* className = L"OndravellTestHostWindow";
        static constexpr UINT_PTR idleTimer = 1;

        static LRESULT CALLBACK windowProcedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
        {
            if (message == WM_TIMER && wParam == idleTimer)
            {
                if (auto* effect = reinterpret_cast<AEffect*> (GetWindowLongPtrW (window, GWLP_USERDATA)))
                    effect->dispatcher (effect, effEditIdle, 0, 0, nullptr, 0.0f);

                return 0;
            }

            return DefWindowProcW (window, message, wParam, lParam);
        }
    };
}

TEST (WindowsVst2Editor, OpensInTheHostsWindowAtItsFixedSizeAndDrawsTheWindowTheReadmeShows)
{
    const auto entry = BuiltPlugins::vst2EntryPoint();
    ASSERT_NE (entry, nullptr) << "cannot load " << BuiltPlugins::vst2Plugin() << ": " << BuiltPlugins::libraryLoadError();

    auto* effect = entry (windowsHost);
    ASSERT_NE (effect, nullptr);

    const auto dispatch = [effect] (auto... arguments) { return BuiltPlugins::dispatch (*effect, arguments...); };

    BuiltPlugins::openAndSwitchOn (*effect);

    const auto* rect = BuiltPlugins::editorRect (*effect);
    ASSERT_NE (rect, nullptr);
    const auto width = rect->right - rect->left, height = rect->bottom - rect->top;
    EXPECT_EQ (width, BuiltPlugins::editorWidth);
    EXPECT_EQ (height, BuiltPlugins::editorHeight);

    {
        HostWindow window (*effect, width, height);
        ASSERT_NE (window.handle, nullptr);
        ASSERT_NE (dispatch (effEditOpen, 0, 0, window.handle), 0);
        ShowWindow (window.handle, SW_SHOW);
        window.startIdling();
        WindowsMessages::runForMs (1000);

        // Wine reports no vertical blank, on which JUCE 7.0.5 repaints under Windows: the
        // editor has drawn once, when the window was shown, before its knobs read their
        // values, and effEditIdle (which JUCE's wrapper answers with nothing on Windows)
        // and the messages cannot draw it again. Showing the host's window again draws it
        // anew, the editor's window with it, as a real Windows does at its next frame.
        ShowWindow (window.handle, SW_HIDE);
        WindowsMessages::runForMs (200);
        ShowWindow (window.handle, SW_SHOW);
        WindowsMessages::runForMs (800);

        EXPECT_LE (WindowsDesktop::differenceFromTheReadmePicture (window.handle, "ondravell-windows-vst2-editor.png"), 2)
            << "written to the temporary folder as ondravell-windows-vst2-editor.png";

        window.stopIdling();
        dispatch (effEditClose);
        WindowsMessages::runForMs (100);
        EXPECT_EQ (GetWindow (window.handle, GW_CHILD), nullptr) << "the editor's window stays in the host's after closing";
    }

    dispatch (effMainsChanged, 0, 0);
    dispatch (effClose);
}
