/*
 * Drops protocol errors from every X connection in the process; a lost connection still goes to
 * Xlib's separate I/O error handler.
 */
#include "XErrors.h"

#include <X11/Xlib.h>

void ignoreXErrors()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
