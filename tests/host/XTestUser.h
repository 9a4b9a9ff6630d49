#pragma once

#include <functional>
#include <memory>

/*  A user at the X display, as a plug-in window meets one: a host window to
    put the editor in, a look at whether the editor has drawn itself, and the
    real mouse pointer, moved and clicked through the XTest extension. The X
    server turns the fake pointer into the same events that a hand on a mouse
    produces, so the plug-in's own X event handling is part of what is tested.

    X11's headers stay inside the implementation: their macros (None, Bool,
    Status...) clash with JUCE and the VST headers.

    Every wait runs a pump, which lets the plug-in handle its events (a VST 2
    host's idle call, or the host's own message loop), and has a time limit.
*/
class XTestUser
{
public:
    using WindowId = unsigned long;
    using Pump = std::function<void()>;

    /** Nothing when there is no X display, or the display has no XTest. */
    static std::unique_ptr<XTestUser> connect();

    ~XTestUser();

    /** A mapped top-level window of the given size at the screen's top left corner,
        the way a VST 2 host offers its window to a plug-in editor.
    */
    WindowId openHostWindow (int width, int height);
    void closeHostWindow (WindowId);

    /** Waits for the innermost window below top that is mapped, has the given size
        and shows a picture rather than a blank surface; 0 when none does in time.
    */
    WindowId waitForPaintedWindow (WindowId top, int width, int height, const Pump&, int timeoutMs);

    /** Presses the left button at x, y of the window, moves up by pixelsUp in a few
        steps with the button held, and lets go.
    */
    void dragUp (WindowId, int x, int y, int pixelsUp, const Pump&);

    /** Two quick left clicks at x, y of the window. */
    void doubleClick (WindowId, int x, int y, const Pump&);

    /** Pumps until the condition holds; false when it did not within the time limit. */
    static bool pumpUntil (const std::function<bool()>& condition, const Pump&, int timeoutMs);

    /** Pumps for a short while, for things that take a known number of timer ticks. */
    static void pumpFor (int milliseconds, const Pump&);

private:
    struct Connection;

    explicit XTestUser (std::unique_ptr<Connection>);

    void moveTo (WindowId, int x, int y, const Pump&);
    void button (bool pressed, const Pump&);

    std::unique_ptr<Connection> connection;
};
