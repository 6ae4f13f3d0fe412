// The window on Linux and the other POSIX systems: SDL on X11 (its own window,
// one it is given, the root window) or on Wayland, with what X and a display
// server that stops answering need beside SDL.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "display/backends/window/probe.h"
#include "display/backends/window/sdlwindow.h"
#include "display/backends/window/settings.h"
#include "display/backends/window/watchdog.h"
#include "display/backends/window/window.h"
#include "display/backends/window/xlib.h"
#include "display/backends/window/xsink.h"
#include "process/quote.h"
#include "process/signals.h"

namespace demo3d::display {

namespace {

using std::chrono::milliseconds;

// Longest a wait sleeps before it looks at events and stop signals again,
// where it can wake when the display server sends something.
constexpr milliseconds kSlice{100};
// Where it cannot.
constexpr milliseconds kBlindSlice{10};
// How long taking the window down may wait for the display server.
constexpr milliseconds kCloseLimit{300};

void sleepUntil(Time deadline) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline.count() / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(deadline.count() % 1'000'000'000);
    // steady_clock is CLOCK_MONOTONIC on Linux, so the deadline means the same here.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

// Drivers SDL picks when nothing can be shown: a window there is no window.
bool offscreenDriver(std::string_view name) { return name == "offscreen" || name == "dummy"; }

bool isSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// A call of libwayland-client's on its connection, from the library SDL loaded.
int waylandCall(const char* name, void* display, int otherwise) {
    void* lib = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) return otherwise;
    auto* fn = reinterpret_cast<int (*)(void*)>(dlsym(lib, name));
    const int result = fn ? fn(display) : otherwise;
    dlclose(lib);
    return result;
}

// A stop signal came while the window was being made (a display server that
// does not answer): no window, and the program ends as the signal has it.
bool stopped(std::string& why) {
    if (process::stopSignal() == 0) return false;
    why = "stopped by signal " + std::to_string(process::stopSignal());
    return true;
}

class PosixWindow : public SdlWindow {
public:
    using SdlWindow::SdlWindow;
    ~PosixWindow() override { close(); }

    bool open(std::string& why);
    void close() override;

private:
    bool startVideo(std::string& why);
    bool openGiven(std::string& why);
    bool openOwn(std::string& why);
    bool lost() override;
    bool check() override;
    bool pointerAt(int& x, int& y) override;
    bool frame(int& top, int& left, int& bottom, int& right) override;
    bool placesFrame() const override { return xDisplay_ != nullptr; }
    void sleep(Time deadline) override;
    bool takenDown();

    std::unique_ptr<Watchdog> watchdog_;
    std::unique_ptr<x11::ImageSink> sink_;
    bool sdlUp_ = false;
    std::string driver_;
    std::string displayName_;
    x11::Xlib xlib_;
    Display* xDisplay_ = nullptr;  // SDL's connection, where it is X11
    Window xWindow_ = 0;           // the window on it
    // Fullscreen with no window manager: a borderless window the screen's size.
    bool bareFullscreen_ = false;
    void* wlDisplay_ = nullptr;  // SDL's connection, where it is Wayland
    int connection_ = -1;        // its socket, to wait on
};

bool PosixWindow::startVideo(std::string& why) {
    // main's handlers turn SIGINT and SIGTERM into a stop; SDL must not take them over.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // The window's own surface, not one made of a texture: on X11 it is
    // shared memory the server reads, a rectangle at a time.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only the display server that is named: trying the others would have
    // their libraries complain on stderr when it refuses. A window given by
    // its id is an X window.
    const bool x11Only = isSet("DISPLAY") && (given() || !isSet("WAYLAND_DISPLAY"));
    if (x11Only) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (!isSet("DISPLAY") && isSet("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    const char* forced = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool maybeWayland = isSet("WAYLAND_DISPLAY") && !(forced && std::string_view(forced) == "x11");
    if (maybeWayland && !videoStartsInChild(why)) return false;

    // From here a display server that does not answer holds the program in SDL.
    watchdog_ = std::make_unique<Watchdog>(
        displayServers(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR")));
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (stopped(why)) return false;
        if (x11Only && forced && std::string_view(forced) == "x11") {
            why = "cannot open display " + process::quote(std::getenv("DISPLAY"));
        } else {
            why = std::string("no display: ") + SDL_GetError();
        }
        return false;
    }
    sdlUp_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    driver_ = driver ? driver : "";
    if (driver_.empty() || offscreenDriver(driver_)) {
        why = "no display: SDL found only its \"" + (driver_.empty() ? std::string("?") : driver_) + "\" video driver";
        return false;
    }
    if (given() && driver_ != "x11") {
        why = "an X window was named, but SDL shows on \"" + driver_ + "\"";
        return false;
    }
    // Where the renderer draws, the GPU may be Mesa's software one, which by
    // default splits each frame's one textured rectangle over a thread per
    // core: the hand-offs cost more than the drawing. One thread for each
    // million pixels of the screen keeps up the frame rate at any size.
    SDL_Rect bounds{0, 0, 0, 0};
    if ((driver_ != "x11" || isSet("SDL_RENDER_DRIVER")) && !std::getenv("LP_NUM_THREADS") &&
        SDL_GetDisplayBounds(0, &bounds) == 0) {
        const long threads = std::clamp((static_cast<long>(bounds.w) * bounds.h + 999'999) / 1'000'000, 1L, 16L);
        setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
    }
    const char* name = std::getenv(driver_ == "x11" ? "DISPLAY" : "WAYLAND_DISPLAY");
    displayName_ = name && *name ? name : driver_ == "wayland" ? "wayland-0" : driver_;
    if (driver_ == "x11") xlib_ = x11::loadXlib();
    return true;
}

bool PosixWindow::open(std::string& why) {
    if (!startVideo(why)) return false;
    if (!(given() ? openGiven(why) : openOwn(why)) || stopped(why)) return false;

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info)) {
        if (info.subsystem == SDL_SYSWM_X11) {
            xDisplay_ = info.info.x11.display;
            xWindow_ = info.info.x11.window;
            // SDL sets no hint for it: say so before it is shown.
            if (bareFullscreen_) x11::markBorderlessFullscreen(xlib_, xDisplay_, xWindow_);
            x11::survive(xlib_, xDisplay_);
        } else if (info.subsystem == SDL_SYSWM_WAYLAND) {
            wlDisplay_ = info.info.wl.display;
        }
    }
    if (xDisplay_) {
        connection_ = ConnectionNumber(xDisplay_);
    } else if (wlDisplay_) {
        connection_ = waylandCall("wl_display_get_fd", wlDisplay_, -1);
    }

    // The window's own surface where SDL has one (X11); a renderer the user
    // names is theirs to have.
    const bool surface = driver_ == "x11" && !isSet("SDL_RENDER_DRIVER");
    const SDL_Surface* own = surface && xDisplay_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (surface && xDisplay_ && (!own || SDL_ISPIXELFORMAT_INDEXED(own->format->format))) {
        // SDL has no surface for this visual (30 bits), or one whose colours
        // are not the window's (8 bits of colour cells): X images of our own,
        // rather than a renderer that has none either.
        sink_ = std::make_unique<x11::ImageSink>(xlib_, xDisplay_, xWindow_, window_);
        if (!sink_->usable()) sink_.reset();
    }
    if (sink_) {
        presenter_.attach(window_, sink_.get());
    } else if (!presenter_.attach(window_, surface, why)) {
        return false;
    }
    if (!given() && !settings_.fullscreen) sizeOwnWindow();
    if (!given()) showOwnWindow();
    followVisibility();
    presenter_.show();
    return true;
}

bool PosixWindow::openOwn(std::string& why) {
    // A screensaver covers the screen.
    if (settings_.screensaver) settings_.fullscreen = true;
    const Size shape = shownShape(screen_, settings_.squarePixels);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = shape.w, h = shape.h;
    if (settings_.fullscreen) {
        bool granted = true;
        if (driver_ == "x11") {
            // Fullscreen is a request to the window manager; with none (a
            // kiosk, xinit) a window the size of the screen is the same.
            Display* d = xlib_.loaded() ? xlib_.openDisplay(nullptr) : nullptr;
            granted = d && x11::fullscreenGranted(xlib_, d);
            if (d) xlib_.closeDisplay(d);
        }
        SDL_Rect screen{0, 0, 0, 0};
        if (granted || SDL_GetDisplayBounds(0, &screen) != 0 || screen.w <= 0 || screen.h <= 0) {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        } else {
            flags = (flags & ~SDL_WINDOW_RESIZABLE) | SDL_WINDOW_BORDERLESS;
            bareFullscreen_ = true;
            x = screen.x;
            y = screen.y;
            w = screen.w;
            h = screen.h;
        }
    }
    if (driver_ == "x11") x11::catchErrors(xlib_, 0);
    window_ = SDL_CreateWindow("demo3d", x, y, w, h, flags);
    if (!window_) {
        why = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool PosixWindow::openGiven(std::string& why) {
    if (!xlib_.loaded()) {
        why = "cannot reach the X library SDL uses";
        return false;
    }
    XID id = settings_.windowId;
    if (settings_.rootWindow) {
        Display* d = xlib_.openDisplay(nullptr);
        if (!d) {
            why = "cannot open display " + process::quote(std::getenv("DISPLAY"));
            return false;
        }
        id = DefaultRootWindow(d);
        xlib_.closeDisplay(d);
    }
    x11::catchErrors(xlib_, id);
    window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(id));
    // SDL asks the server about the window at once: one that is not there is an error by now.
    if (!window_ || x11::windowGone()) {
        const std::string reason = x11::windowGone() ? "there is no such window" : SDL_GetError();
        why = "cannot draw into X window " + hexId(id) + ": " + reason;
        return false;
    }
    // SDL listens to nothing on a window it did not make: its size and its
    // exposures are asked for here, beside what this connection hears already.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        XWindowAttributes a{};
        if (xlib_.getWindowAttributes(info.info.x11.display, id, &a)) {
            xlib_.selectInput(info.info.x11.display, id, a.your_event_mask | StructureNotifyMask | ExposureMask);
        }
    }
    return true;
}

// SDL knows the frame only once the window is shown; it is asked for here before.
bool PosixWindow::frame(int& top, int& left, int& bottom, int& right) {
    int extents[4] = {};
    if (!xDisplay_ || !x11::frameExtents(xlib_, xDisplay_, xWindow_, extents)) {
        return SdlWindow::frame(top, left, bottom, right);
    }
    left = extents[0];
    right = extents[1];
    top = extents[2];
    bottom = extents[3];
    return true;
}

// Asked of the X server each time: SDL renews its own answer only on device
// motion, not when another program warps the pointer.
bool PosixWindow::pointerAt(int& x, int& y) {
    if (!xDisplay_ || !xlib_.queryPointer) return false;
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    return xlib_.queryPointer(xDisplay_, DefaultRootWindow(xDisplay_), &root, &child, &x, &y, &wx, &wy, &mask);
}

bool PosixWindow::lost() {
    if (xDisplay_) return x11::displayLost();
    return wlDisplay_ && waylandCall("wl_display_get_error", wlDisplay_, 0) != 0;
}

bool PosixWindow::check() {
    if (lost()) {
        // A signal that cut the connection (see Watchdog) is the run's end, not the display's.
        if (process::stopSignal() != 0) return false;
        throw HostStop{kStatusDisplayLost, "lost the display " + process::quote(displayName_)};
    }
    // Drawn into, a window destroyed from outside says so by an error; one
    // that is hidden (destroying a window unmaps it first) is asked.
    if (given() && presenter_.hidden() && xDisplay_) {
        XWindowAttributes a{};
        xlib_.getWindowAttributes(xDisplay_, xWindow_, &a);
    }
    if (x11::windowGone()) throw HostStop{0, ""};
    return true;
}

void PosixWindow::sleep(Time deadline) {
    // Until the display server says something, or the deadline, or a
    // signal. SDL's own timed wait would have it send wake-up events to
    // the window from a second X connection, which can arrive after the
    // window is destroyed and end the process in Xlib's error handler.
    if (connection_ < 0) {
        sleepUntil(std::min(deadline, now() + kBlindSlice));
        return;
    }
    const Time until = std::clamp(deadline - now(), Time::zero(), Time{kSlice});
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(until.count() / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(until.count() % 1'000'000'000);
    pollfd p{connection_, POLLIN, 0};
    ppoll(&p, 1, &ts, nullptr);
}

// SDL takes a shown window down by unmapping it and waiting for the server to
// say so, for ever where the server is gone or stopped (spinning, where the
// connection broke). Unmapped here first, it waits for nothing; a server that
// does not say so within a moment is taken for one that will not.
bool PosixWindow::takenDown() {
    if (!xDisplay_ || given() || !(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN)) return true;
    if (!xlib_.unmapWindow || !xlib_.flush) return false;
    xlib_.unmapWindow(xDisplay_, xWindow_);
    xlib_.flush(xDisplay_);
    const Time until = now() + kCloseLimit;
    for (;;) {
        SDL_PumpEvents();
        if (lost()) return false;
        if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN)) return true;
        if (now() >= until) return false;
        sleep(std::min(until, now() + kBlindSlice));
    }
}

void PosixWindow::close() {
    // Ended by a stop signal, nothing of SDL's is called: at a logout the
    // display server is told to end at the same moment, and SDL would wait
    // on it. The server frees what was ours when the process has ended.
    // Destroyed from outside, or the display is gone: freeing it would be
    // another error on a dead window or connection.
    const bool reachable =
        process::stopSignal() == 0 && !x11::windowGone() && !lost() && !(driver_ == "x11" && x11::displayLost());
    const bool alive = reachable && (!window_ || takenDown());
    // Everything is marked gone before SDL is called: should SDL end the
    // process on the way, the destructor that runs then must not free it all again.
    SDL_Window* window = std::exchange(window_, nullptr);
    const bool sdlUp = std::exchange(sdlUp_, false);
    endOnInput_ = false;
    xDisplay_ = nullptr;
    xWindow_ = 0;
    wlDisplay_ = nullptr;
    connection_ = -1;
    presenter_.release(alive);
    if (sink_ && !alive) sink_->abandon();
    sink_.reset();
    if (alive) {
        if (window) SDL_DestroyWindow(window);
        // Cut on the way (see Watchdog): SDL's other connection would die on it too.
        if (sdlUp && !x11::displayLost()) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_Quit();
        }
    }
    // Last: it may have to free the calls above from a display that stopped.
    watchdog_.reset();
}

}  // namespace

// Without a display server SDL would only probe (and have its libraries
// complain on stderr) before falling back to an off-screen driver.
bool canStartPlatformWindow(const WindowSettings& settings, std::string& why) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((settings.windowId != 0 || settings.rootWindow) && (!x11 || !*x11)) {
        why = "no display: an X window was named, but DISPLAY is not set";
        return false;
    }
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        why = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    return true;
}

std::unique_ptr<SdlWindow> openPlatformWindow(const WindowSettings& settings, int width, int height, std::string& why) {
    auto backend = std::make_unique<PosixWindow>(settings, width, height);
    if (!backend->open(why)) return nullptr;
    return backend;
}

}  // namespace demo3d::display
