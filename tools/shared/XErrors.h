#pragma once

/*  A plug-in host must handle X errors: without a window manager (as under Xvfb) the
    window hints that JUCE sets on new windows raise harmless BadAtom errors, and
    Xlib's default handler would end the process at the first of them. JUCE installs
    its own handler only in a JUCEApplication, so a program of ours that shows plug-in
    windows calls this first: like a real host, it then logs nothing and carries on.

    Xlib's header stays in XErrors.cpp: its macros (None, Bool, Status...) clash with
    JUCE's names.
*/
void ignoreXErrors();
