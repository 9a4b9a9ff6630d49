/*
 * Drives a plug-in's window from the test process, over an X connection that the object owns. A
 * test opens a host window, polls until something inside it has been painted, then drags or
 * double-clicks on the window it got back. Both gestures are built from moveTo and button, which
 * each send one fake event, wait for the server to take it and pump for settleMs. The waiting
 * between polls happens in pumpUntil, so the pump and the condition run on the calling thread.
 */
#include "XTestUser.h"
#include "support/XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

namespace
{
    // Time for the plug-in to take in one input event before the next comes, as a
    // hand on a mouse would leave it; well inside the double-click interval.
    constexpr int settleMs = 15;

    constexpr int dragSteps = 4;

    // A blank or single-colour surface shows a few values at most; painted art shows many.
    constexpr size_t distinctColoursOfAPicture = 16;
    // Looks at one pixel in 49. A 70 by 70 window gives 10 x 10 = 100 samples; one of 21 by 21
    // gives only 9 and so can never reach the 16 colours.
    constexpr int sampleSpacing = 7;
}

// Sole owner of the display: it is closed when this goes, so window ids and requests are of no use
// past that point.
struct XTestUser::Connection
{
    explicit Connection (Display* d) : display (d) {}
    ~Connection()    { XCloseDisplay (display); }

    Display* const display;
};

//==============================================================================
std::unique_ptr<XTestUser> XTestUser::connect()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return {};

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    // Owned from here on, so the return below, for a display without XTest, closes it again.
    auto connection = std::make_unique<Connection> (display);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
        return {};

    // The constructor is private, out of reach of make_unique, hence the plain new.
    return std::unique_ptr<XTestUser> (new XTestUser (std::move (connection)));
}

XTestUser::XTestUser (std::unique_ptr<Connection> c)  : connection (std::move (c)) {}

// Defaulted here and not in the header, because unique_ptr can only delete a Connection whose
// definition is known.
XTestUser::~XTestUser() = default;

//==============================================================================
XTestUser::WindowId XTestUser::openHostWindow (int width, int height)
{
    auto* display = connection->display;
    const auto screen = DefaultScreen (display);

    const auto window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0,
                                             (unsigned) width, (unsigned) height, 0,
                                             BlackPixel (display, screen), BlackPixel (display, screen));
    XStoreName (display, window, "knob gesture host");
    XMapRaised (display, window);
    // A plug-in may use the id over an X connection of its own, so the server must have created
    // the window before the id is handed out.
    XSync (display, False);
    return window;
}

void XTestUser::closeHostWindow (WindowId window)
{
    // The server destroys the windows inside this one along with it, so an editor should be closed
    // first.
    XDestroyWindow (connection->display, window);
    XSync (connection->display, False);
}

//==============================================================================
namespace
{
    // A failed capture counts as not painted yet, so the caller simply looks again at its next
    // poll.
    bool showsAPicture (Display* display, Window window, int width, int height)
    {
        const auto pixels = XScreen::capture (display, window, width, height);

        if (! pixels.has_value())
            return false;

        std::set<uint32_t> colours;

        for (int y = 0; y < height; y += sampleSpacing)
            for (int x = 0; x < width; x += sampleSpacing)
                colours.insert (pixels->at (x, y));

        return colours.size() >= distinctColoursOfAPicture;
    }
}

XTestUser::WindowId XTestUser::waitForPaintedWindow (WindowId top, int width, int height, const Pump& pump, int timeoutMs)
{
    auto* display = connection->display;
    Window painted = 0;

    pumpUntil ([&]
    {
        XSync (display, False);
        // Searched afresh at each poll, since the editor may create or resize its windows while
        // the pump runs.
        const auto candidate = XScreen::innermostShownWithSize (display, top, width, height);

        if (candidate != 0 && showsAPicture (display, candidate, width, height))
            painted = candidate;

        return painted != 0;
    }, pump, timeoutMs);

    return painted;
}

//==============================================================================
void XTestUser::moveTo (WindowId window, int x, int y, const Pump& pump)
{
    auto* display = connection->display;
    int rootX = 0, rootY = 0;
    Window child = 0;

    // Fake motion takes root window coordinates, with -1 for the screen the pointer is on.
    // Translating at each move keeps the aim right if the window has moved in between.
    XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);
    XSync (display, False);
    pumpFor (settleMs, pump);
}

void XTestUser::button (bool pressed, const Pump& pump)
{
    // A button event carries no position: it lands wherever the pointer is, so moveTo has to come
    // first.
    XTestFakeButtonEvent (connection->display, Button1, pressed ? True : False, CurrentTime);
    XSync (connection->display, False);
    pumpFor (settleMs, pump);
}

void XTestUser::dragUp (WindowId window, int x, int y, int pixelsUp, const Pump& pump)
{
    moveTo (window, x, y, pump);
    button (true, pump);

    // Multiplying before dividing makes the last step end exactly pixelsUp above the start: for 10
    // pixels the offsets are 2, 5, 7 and 10. Y grows downwards, hence the minus.
    for (int step = 1; step <= dragSteps; ++step)
        moveTo (window, x, y - pixelsUp * step / dragSteps, pump);

    button (false, pump);
}

void XTestUser::doubleClick (WindowId window, int x, int y, const Pump& pump)
{
    moveTo (window, x, y, pump);

    for (int click = 0; click < 2; ++click)
    {
        button (true, pump);
        button (false, pump);
    }
}

//==============================================================================
bool XTestUser::pumpUntil (const std::function<bool()>& condition, const Pump& pump, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        // Pump, then condition, then deadline: both run at least once even with a limit of 0, and
        // a condition met by the last pump still counts. A slow pump can overrun the limit.
        pump();

        if (condition())
            return true;

        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}

void XTestUser::pumpFor (int milliseconds, const Pump& pump)
{
    pumpUntil ([] { return false; }, pump, milliseconds);
}
