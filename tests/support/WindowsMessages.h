#pragma once

/*  The thread's Windows messages, run as a host's main loop runs them, for tests that
    put a plug-in's editor into a window of their own without JUCE on the host side.
    Windows only.
*/

#include <windows.h>

namespace WindowsMessages
{
    /** Runs the thread's messages for that long, waking as each one comes in. */
    inline void runForMs (int milliseconds)
    {
        const auto end = GetTickCount64() + (ULONGLONG) milliseconds;

        while (GetTickCount64() < end)
        {
            MSG message;

            while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
            {
                TranslateMessage (&message);
                DispatchMessageW (&message);
            }

            MsgWaitForMultipleObjects (0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
}
