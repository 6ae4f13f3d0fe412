// The test's X server, child processes and window operations.
#include "tests/support/xsession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tests/support/child.h"
#include "tests/support/png.h"

namespace demo3d::windowtest {

namespace {

using Clock = std::chrono::steady_clock;

// Looks at and acts on windows through one Xlib connection, held as a plain pointer and cast back
// here. Questions about a window that has vanished come back as 0, false or no value, because the
// constructor replaces Xlib's fatal error handler. Calls that change a window mostly end in XSync,
// so the server has carried them out before a test goes on. Real input takes another way: xdotool
// runs as a child process with a connection of its own.
Display* X(void* p) { return static_cast<Display*>(p); }

}  // namespace

std::optional<Image> readCapture(const std::string& path) {
    const auto png = testing::readPng(path);
    if (!png) return std::nullopt;
    return Image{png->width, png->height, png->rgb()};
}

namespace {

// Windows come and go under a test's questions (a window manager's own at
// its start, the program's at its end): an error about one is no answer,
// not the test's end as Xlib's own handler would have it.
int tolerateError(Display*, XErrorEvent*) { return 0; }

}  // namespace

// A failed open leaves dpy_ null, which up() reports. The error handler belongs to the process,
// not to the connection, so it stays in force after this client is closed.
XClient::XClient(const std::string& display) {
    dpy_ = XOpenDisplay(display.c_str());
    XSetErrorHandler(tolerateError);
}

XClient::~XClient() {
    if (dpy_) XCloseDisplay(X(dpy_));
}

namespace {

// A window manager puts each window into a frame of its own: look below the top level too.
Window findByTitle(Display* d, Window under, const std::string& title, int depth) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    // The window may have gone since its parent listed it: that counts as no match.
    if (!XQueryTree(d, under, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes a;
        if (XFetchName(d, children[i], &name) && name) {
            // IsViewable asks that all its ancestors are mapped too, so a window inside a hidden
            // frame is passed over.
            if (title == name && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
        // The depth counts down per level: started at 2 from the root, the search covers the
        // root's children, their children and one level more, and stops at depth 0.
        if (!found && depth > 0) found = findByTitle(d, children[i], title, depth - 1);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

unsigned long XClient::findWindow(const std::string& title, milliseconds limit) {
    if (!dpy_) return 0;
    Display* d = X(dpy_);
    const auto until = Clock::now() + limit;
    // The test comes last, so a limit of 0 still looks once.
    do {
        if (Window found = findByTitle(d, DefaultRootWindow(d), title, 2)) return found;
        std::this_thread::sleep_for(milliseconds(20));
    } while (Clock::now() < until);
    return 0;
}

unsigned long XClient::root() const { return dpy_ ? DefaultRootWindow(X(dpy_)) : 0; }

// The attributes give x and y relative to the parent, which may be a window manager's frame.
// Translating the window's own corner (0, 0) to the root gives its place on the screen in either
// case.
std::optional<XClient::Placement> XClient::placement(unsigned long window) {
    Display* d = X(dpy_);
    XWindowAttributes a;
    Window child = 0;
    Placement p;
    if (!XGetWindowAttributes(d, window, &a) ||
        !XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &p.x, &p.y, &child)) {
        return std::nullopt;
    }
    p.w = a.width;
    p.h = a.height;
    Atom type;
    int format;
    unsigned long items = 0, after;
    unsigned char* data = nullptr;
    // A window without the property still gives Success, but with no items, so the count decides
    // and the extents keep their zeros.
    if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                           &format, &items, &after, &data) == Success &&
        data && items == 4) {
        // Xlib hands over 32-bit properties as an array of long, even where a long has 64 bits.
        // The order is left, right, top, bottom.
        const long* v = reinterpret_cast<const long*>(data);
        p.left = static_cast<int>(v[0]);
        p.right = static_cast<int>(v[1]);
        p.top = static_cast<int>(v[2]);
        p.bottom = static_cast<int>(v[3]);
    }
    if (data) XFree(data);
    return p;
}

bool XClient::windowManagerRunning() {
    if (!dpy_) return false;
    Display* d = X(dpy_);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long items = 0, after;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &items, &after, &data) == Success &&
                       items == 1;
    if (data) XFree(data);
    return found;
}

// Reads the window's pixels from the server and turns each into 0xRRGGBB, whatever the depth of
// the screen, so that shots can be compared with captures from readCapture().
std::optional<Image> XClient::shot(unsigned long window) {
    Display* d = X(dpy_);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, window, &a)) return std::nullopt;
    // A window a window manager is showing again may not be viewable yet: no image then.
    XImage* xi = XGetImage(d, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!xi) return std::nullopt;
    Image img{a.width, a.height, {}};
    img.rgb.reserve(static_cast<std::size_t>(a.width) * a.height);
    // Pixel values as colours in the window's visual: its channels' masks, or its colour map's cells.
    const Visual* v = a.visual;
    const bool trueColour = v->c_class == TrueColor || v->c_class == DirectColor;
    std::map<unsigned long, std::uint32_t> cells;
    // Scales one channel to 0..255 by its mask. With mask 0xF800 the shift is 11 and the top value
    // 31, so a channel of 31 gives 255 and one of 16 gives 16 * 255 / 31 = 131. A mask of 0 has to
    // leave first, as the shift loop would never find a set bit.
    auto channel = [](unsigned long p, unsigned long mask) {
        if (mask == 0) return 0u;
        int shift = 0;
        while (!(mask >> shift & 1)) ++shift;
        const unsigned long top = mask >> shift;
        return static_cast<unsigned>(((p & mask) >> shift) * 255 / top);
    };
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(xi, x, y);
            if (trueColour) {
                img.rgb.push_back(channel(p, v->red_mask) << 16 | channel(p, v->green_mask) << 8 |
                                  channel(p, v->blue_mask));
                continue;
            }
            // XQueryColor is a round trip to the server, so each pixel value is asked for once and
            // kept in `cells`. XColor has 16 bits per channel, of which the upper 8 are taken:
            // 0xABCD becomes 0xAB.
            auto known = cells.find(p);
            if (known == cells.end()) {
                XColor c{};
                c.pixel = p;
                XQueryColor(d, a.colormap, &c);
                known = cells
                            .emplace(p, (std::uint32_t{c.red} >> 8) << 16 | (std::uint32_t{c.green} >> 8) << 8 |
                                            (std::uint32_t{c.blue} >> 8))
                            .first;
            }
            img.rgb.push_back(known->second);
        }
    XDestroyImage(xi);
    return img;
}

// Only a request: the window's owner gets the message and decides what to do. An empty event mask
// sends it to the client that created the window, and XFlush sends it off without waiting for an
// answer.
void XClient::close(unsigned long window) {
    Display* d = X(dpy_);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
}

void XClient::destroy(unsigned long window) {
    XDestroyWindow(X(dpy_), window);
    XSync(X(dpy_), False);
}

bool XClient::key(unsigned long window, const std::string& display, const std::string& name) {
    // No window manager gives the focus here; without it the key goes wherever the pointer is.
    XSetInputFocus(X(dpy_), window, RevertToParent, CurrentTime);
    // xdotool has its own connection, and the server keeps no order between two clients: the focus
    // must be in place before the key is sent.
    XSync(X(dpy_), False);
    return xdotool(display, {"key", name});
}

// `background` is passed as a raw pixel value, so it reads as 0xRRGGBB only where the visual's
// masks are laid out that way.
unsigned long XClient::makeWindow(int w, int h, std::uint32_t background) {
    Display* d = X(dpy_);
    const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(w),
                                              static_cast<unsigned>(h), 0, 0, background);
    XMapWindow(d, window);
    XSync(d, False);
    return window;
}

void XClient::setMapped(unsigned long window, bool mapped) {
    if (mapped) {
        XMapWindow(X(dpy_), window);
    } else {
        XUnmapWindow(X(dpy_), window);
    }
    XSync(X(dpy_), False);
}

void XClient::resize(unsigned long window, int w, int h) {
    XResizeWindow(X(dpy_), window, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSync(X(dpy_), False);
}

namespace {

// At file level because an Xlib error handler is given no pointer of the caller's.
bool gone = false;
int noteGone(Display*, XErrorEvent*) {
    gone = true;
    return 0;
}

}  // namespace

// Swaps in noteGone for one question and puts the former handler back afterwards. The flag is
// cleared first, since it keeps what an earlier call found.
bool XClient::exists(unsigned long window) {
    Display* d = X(dpy_);
    gone = false;
    auto before = XSetErrorHandler(noteGone);
    XWindowAttributes a;
    const bool there = XGetWindowAttributes(d, window, &a) != 0;
    // Brings in outstanding errors while noteGone is still the handler.
    XSync(d, False);
    XSetErrorHandler(before);
    return there && !gone;
}

// The list runs from the bottom of the stack to the top. Under a window manager it holds the
// frames, not the program windows inside them.
std::vector<unsigned long> XClient::topLevels() {
    Display* d = X(dpy_);
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    std::vector<unsigned long> found;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) found.assign(children, children + n);
    if (children) XFree(children);
    return found;
}

// Both grabs are tried and both are let go whatever came of them; letting go of one not held does
// nothing. The closing XSync makes sure they are free again for other clients when this returns.
bool XClient::canGrab() {
    Display* d = X(dpy_);
    const Window root = DefaultRootWindow(d);
    const bool keyboard = XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    const bool pointer = XGrabPointer(d, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                                      CurrentTime) == GrabSuccess;
    XUngrabKeyboard(d, CurrentTime);
    XUngrabPointer(d, CurrentTime);
    XSync(d, False);
    return keyboard && pointer;
}

// A child that has not exited after 5 s counts as failed, like one with a status other than 0.
bool xdotool(const std::string& display, const std::vector<std::string>& args) {
    testing::ChildSetup setup;
    setup.env = {"DISPLAY=" + display};
    std::vector<std::string> line{"xdotool"};
    line.insert(line.end(), args.begin(), args.end());
    testing::Child child(line, setup);
    auto status = child.waitExit(std::chrono::seconds(5));
    return status && *status == 0;
}

}  // namespace demo3d::windowtest
