#pragma once

//==============================================================================
/**
    Makes sure the X server knows the window-manager atoms that JUCE's window
    code reads without checking.

    JUCE looks these atoms up once, when it first talks to the X server, and only
    if they already exist; a server without a window manager (a render farm, a
    CI machine, a validator) has none of them, and JUCE then sends requests that
    name atom 0. Hosts that keep Xlib's default error handler die of the error.
    Interning the atoms first is harmless: they are only names, the same ones a
    window manager would register.

    JUCE looks them up when the host first starts its window system, which for
    some formats happens when the plug-in's factory is made, long before any
    editor: the plug-in calls this while its binary is being loaded, and keeps
    the connection that made them open until it is unloaded. It does nothing on
    other platforms, without a display, or after its first call.
*/
namespace WindowManagerAtoms
{
    void makeSureTheyExist();
}
