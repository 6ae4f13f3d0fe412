// X errors and lost connections, and the EWMH question.
#include "display/backends/window/xlib.h"

#include <X11/Xatom.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <type_traits>
#include <vector>

#include "display/backends/window/window.h"
#include "process/quote.h"
#include "process/signals.h"

namespace demo3d::display::x11 {

namespace {

XErrorHandlerFn previousHandler = nullptr;
volatile bool gone = false;
// A window we were given: only errors about it are its end. SDL asks about
// its parent, which the root window has none of.
volatile XID givenWindow = 0;
volatile bool lost = false;

// Connections whose break the program survives: SDL's one or two.
Display* surviving[4] = {};

int onError(Display* display, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadDrawable) {
        if (givenWindow == 0 || e->resourceid == givenWindow) gone = true;
        return 0;
    }
    return previousHandler ? previousHandler(display, e) : 0;
}

void onIOErrorExit(Display*, void*) {}

int ignoreError(Display*, XErrorEvent*) { return 0; }

// Called once per broken connection, before Xlib would end the process.
int onIOError(Display* display) {
    lost = true;
    for (Display* d : surviving)
        if (d == display) return 0;
    // Returning would have Xlib exit(1) after all, which runs the program's
    // destructors on a dead connection: end here, plainly. A connection cut
    // for a stop signal ends as that signal does.
    if (const int sig = process::stopSignal()) process::dieOf(sig);
    const char* name = DisplayString(display);
    const std::string line = "demo3d: lost the display " + process::quote(name ? name : "") + "\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, line.data(), line.size());
    _exit(kStatusDisplayLost);
}

// A 32-bit property of `type`, at most `most` items (Xlib hands each as a
// long); none where it is missing or of another type.
std::vector<unsigned long> property32(const Xlib& x, Display* d, Window w, Atom name, Atom type, long most) {
    Atom got = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (x.getWindowProperty(d, w, name, 0, most, False, type, &got, &format, &items, &after, &data) == Success &&
        data && got == type && format == 32) {
        const auto* v = reinterpret_cast<const unsigned long*>(data);
        out.assign(v, v + items);
    }
    if (data) x.free(data);
    return out;
}

}  // namespace

Xlib loadXlib() {
    Xlib x;
    void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) return x;
    auto find = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
    };
    find(x.setErrorHandler, "XSetErrorHandler");
    find(x.setIOErrorHandler, "XSetIOErrorHandler");
    find(x.setIOErrorExitHandler, "XSetIOErrorExitHandler");
    find(x.openDisplay, "XOpenDisplay");
    find(x.closeDisplay, "XCloseDisplay");
    find(x.getWindowAttributes, "XGetWindowAttributes");
    find(x.selectInput, "XSelectInput");
    find(x.queryPointer, "XQueryPointer");
    find(x.internAtom, "XInternAtom");
    find(x.getWindowProperty, "XGetWindowProperty");
    find(x.free, "XFree");
    find(x.unmapWindow, "XUnmapWindow");
    find(x.flush, "XFlush");
    find(x.changeProperty, "XChangeProperty");
    find(x.sendEvent, "XSendEvent");
    find(x.createImage, "XCreateImage");
    find(x.putImage, "XPutImage");
    find(x.createGC, "XCreateGC");
    find(x.freeGC, "XFreeGC");
    find(x.allocColor, "XAllocColor");
    find(x.sync, "XSync");
    // SDL keeps it loaded as long as the video subsystem is up.
    dlclose(lib);
    return x;
}

void catchErrors(const Xlib& x, XID given) {
    gone = false;
    lost = false;
    givenWindow = given;
    std::memset(surviving, 0, sizeof surviving);
    if (x.setErrorHandler) previousHandler = x.setErrorHandler(onError);
    if (x.setIOErrorHandler) x.setIOErrorHandler(onIOError);
}

bool windowGone() { return gone; }

void survive(const Xlib& x, Display* display) {
    if (!display || !x.setIOErrorExitHandler) return;
    for (Display*& d : surviving) {
        if (d == display) return;
        if (!d) {
            x.setIOErrorExitHandler(display, onIOErrorExit, nullptr);
            d = display;
            return;
        }
    }
}

bool displayLost() { return lost; }

void markBorderlessFullscreen(const Xlib& x, Display* d, Window w) {
    if (!x.changeProperty || !x.internAtom || !d || !w) return;
    // Motif's hints, which window managers still read for decorations: flags
    // (2: the decorations field is set), functions, decorations (none), input mode, status.
    const long motif[5] = {2, 0, 0, 0, 0};
    const Atom hints = x.internAtom(d, "_MOTIF_WM_HINTS", False);
    x.changeProperty(d, w, hints, hints, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(motif), 5);
    // A window manager reads a window's state from it as it takes the window over.
    const long fullscreen = static_cast<long>(x.internAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
    x.changeProperty(d, w, x.internAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*>(&fullscreen), 1);
}

bool frameExtents(const Xlib& x, Display* d, Window w, int extents[4]) {
    if (!x.loaded() || !x.sendEvent || !x.flush || !d || !w) return false;
    if (!windowManagerSupports(x, d, "_NET_REQUEST_FRAME_EXTENTS")) return false;
    const Atom property = x.internAtom(d, "_NET_FRAME_EXTENTS", False);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = x.internAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    e.xclient.format = 32;
    x.sendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    x.flush(d);
    // The window manager sets the property in answer; a moment is enough.
    for (int i = 0; i < 30; ++i) {
        const auto v = property32(x, d, w, property, XA_CARDINAL, 4);
        if (v.size() == 4) {
            for (int k = 0; k < 4; ++k)
                extents[k] = static_cast<int>(static_cast<long>(v[static_cast<std::size_t>(k)]));
            return true;
        }
        usleep(10000);
    }
    return false;
}

bool windowManagerSupports(const Xlib& x, Display* d, const char* what) {
    if (!x.loaded() || !d) return false;
    const Window root = DefaultRootWindow(d);
    // A window named there may be gone: that is an answer, not an error.
    const XErrorHandlerFn before = x.setErrorHandler(ignoreError);
    // The window manager's own window, named on the root and on itself: the
    // root's alone may be left over from one that has gone.
    auto windowProperty = [&](Window w, Atom name) -> Window {
        const auto v = property32(x, d, w, name, XA_WINDOW, 1);
        return v.size() == 1 ? static_cast<Window>(v[0]) : 0;
    };
    const Atom check = x.internAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const Window wm = windowProperty(root, check);
    if (wm == 0 || windowProperty(wm, check) != wm) {
        x.setErrorHandler(before);
        return false;
    }

    const Atom supported = x.internAtom(d, "_NET_SUPPORTED", False);
    const Atom wanted = x.internAtom(d, what, False);
    bool granted = false;
    for (const unsigned long atom : property32(x, d, root, supported, XA_ATOM, 4096))
        granted = granted || atom == wanted;
    x.setErrorHandler(before);
    return granted;
}

bool fullscreenGranted(const Xlib& x, Display* d) { return windowManagerSupports(x, d, "_NET_WM_STATE_FULLSCREEN"); }

}  // namespace demo3d::display::x11
