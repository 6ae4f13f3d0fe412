// What the window backend asks of X itself, beside SDL: the few Xlib calls it
// makes (from the library SDL loaded: the program does not link it), and what
// an X error or a lost connection means to the run.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace demo3d::display::x11 {

using XErrorHandlerFn = int (*)(Display*, XErrorEvent*);
using XIOErrorHandlerFn = int (*)(Display*);
using XIOErrorExitHandlerFn = void (*)(Display*, void*);

struct Xlib {
    XErrorHandlerFn (*setErrorHandler)(XErrorHandlerFn) = nullptr;
    XIOErrorHandlerFn (*setIOErrorHandler)(XIOErrorHandlerFn) = nullptr;
    // libX11 1.7 and later.
    void (*setIOErrorExitHandler)(Display*, XIOErrorExitHandlerFn, void*) = nullptr;
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    int (*selectInput)(Display*, Window, long) = nullptr;
    Bool (*queryPointer)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned*) = nullptr;
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    int (*getWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                             unsigned long*, unsigned char**) = nullptr;
    int (*free)(void*) = nullptr;
    int (*unmapWindow)(Display*, Window) = nullptr;
    int (*flush)(Display*) = nullptr;
    int (*changeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    XImage* (*createImage)(Display*, Visual*, unsigned, int, int, char*, unsigned, unsigned, int, int) = nullptr;
    int (*putImage)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned) = nullptr;
    GC (*createGC)(Display*, Drawable, unsigned long, XGCValues*) = nullptr;
    int (*freeGC)(Display*, GC) = nullptr;
    Status (*allocColor)(Display*, Colormap, XColor*) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    bool drawsImages() const { return createImage && putImage && createGC && freeGC && allocColor; }
    bool loaded() const {
        return setErrorHandler && setIOErrorHandler && openDisplay && closeDisplay && getWindowAttributes &&
               selectInput && internAtom && getWindowProperty && free;
    }
};

// From the libX11 SDL has loaded; all null where it has none. Looked up
// again on every start: SDL may unload the library when its video stops.
Xlib loadXlib();

// From here on, an X error about window `given` (any window, for 0) is that
// window's end rather than the process's, and a connection to the X server
// that breaks is the run's end (see survive).
void catchErrors(const Xlib& x, XID given);
// A window was destroyed by another client.
bool windowGone();

// A connection SDL made: when it breaks, Xlib lets the program go on (its
// calls on it return at once) instead of ending the process. Without libX11
// 1.7 (or on a connection not passed here) the break still ends the process,
// with one line that says so.
void survive(const Xlib& x, Display* display);
// A connection to the X server broke.
bool displayLost();

// Marks `window` (not yet mapped) as a fullscreen one without decorations: a
// window manager that starts later then leaves it as it is.
void markBorderlessFullscreen(const Xlib& x, Display* display, Window window);

// The frame a window manager will put round `window` (not yet mapped), asked
// of it and waited for a moment: left, right, top, bottom. False where no
// window manager says.
bool frameExtents(const Xlib& x, Display* display, Window window, int extents[4]);

// Whether a window manager runs that says it supports `what` (an EWMH atom).
bool windowManagerSupports(const Xlib& x, Display* display, const char* what);
// Whether a window manager runs that makes a window fullscreen when asked.
bool fullscreenGranted(const Xlib& x, Display* display);

}  // namespace demo3d::display::x11
