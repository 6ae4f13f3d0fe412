// The SDL2 window backend. The screen goes through our own colour lookup into a
// streaming texture; the renderer only scales and shows it.
#include "display/backends/window/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "display/signals.h"
#include "display/backends/window/keys.h"
#include "display/backends/window/layout.h"
#include "display/backends/window/settings.h"

namespace demo3d::display {

namespace {

using std::chrono::milliseconds;

// Longest a wait sleeps before it looks at events and stop signals again.
constexpr milliseconds kSlice{10};

Time monotonicNow() { return std::chrono::steady_clock::now().time_since_epoch(); }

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

// A window destroyed by another client (not closed through the window manager)
// makes the next request on it an X error, which Xlib's default handler (and
// SDL's after it) answers by ending the process. Here it is a close.
using XErrorHandlerFn = int (*)(Display*, XErrorEvent*);
XErrorHandlerFn previousXHandler = nullptr;
volatile bool windowGone = false;
// A window we were given: only errors about it are its end. SDL asks about
// its parent, which the root window has none of.
volatile XID givenWindow = 0;

int onXError(Display* display, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadDrawable) {
        if (givenWindow == 0 || e->resourceid == givenWindow) windowGone = true;
        return 0;
    }
    return previousXHandler ? previousXHandler(display, e) : 0;
}

// The few Xlib calls made here, from the library SDL loaded: the program
// itself does not link it.
struct Xlib {
    XErrorHandlerFn (*setErrorHandler)(XErrorHandlerFn) = nullptr;
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    int (*selectInput)(Display*, Window, long) = nullptr;
    Bool (*queryPointer)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned*) = nullptr;
    bool loaded() const { return setErrorHandler && openDisplay && closeDisplay && getWindowAttributes && selectInput; }
};

Xlib loadXlib() {
    Xlib x;
    void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) return x;
    auto find = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
    };
    find(x.setErrorHandler, "XSetErrorHandler");
    find(x.openDisplay, "XOpenDisplay");
    find(x.closeDisplay, "XCloseDisplay");
    find(x.getWindowAttributes, "XGetWindowAttributes");
    find(x.selectInput, "XSelectInput");
    find(x.queryPointer, "XQueryPointer");
    // SDL keeps it loaded as long as the video subsystem is up.
    dlclose(lib);
    return x;
}

// SDL loads libX11 itself; its handler is set through the library it loaded.
void catchXErrors(const Xlib& x, XID given) {
    windowGone = false;
    givenWindow = given;
    if (x.setErrorHandler) previousXHandler = x.setErrorHandler(onXError);
}

// The owner of a window we were given stops us with SIGTERM (as the X
// screen-saver daemon does its hacks): there that is the run's normal end,
// with status 0, not a signal that cut it short.
volatile std::sig_atomic_t terminated = 0;
struct sigaction beforeTerm {};
bool termTaken = false;

void onTerm(int) { terminated = 1; }

void takeTerm() {
    struct sigaction now {};
    // Ignored from the start (nohup) stays ignored.
    if (sigaction(SIGTERM, nullptr, &now) != 0 || (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN)) return;
    struct sigaction sa {};
    sa.sa_handler = onTerm;
    sigemptyset(&sa.sa_mask);
    terminated = 0;
    termTaken = sigaction(SIGTERM, &sa, &beforeTerm) == 0;
}

void giveTermBack() {
    if (termTaken) sigaction(SIGTERM, &beforeTerm, nullptr);
    termTaken = false;
}

std::string hexId(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// A screensaver in its own window ends when the pointer has gone further than this.
constexpr int kPointerSlack = 8;

class WindowBackend : public Backend {
public:
    WindowBackend(const WindowSettings& settings, int width, int height)
        : settings_(settings), screen_{width, height}, lut_(argbPalette()) {}
    ~WindowBackend() override { close(); }

    bool open(std::string& why);
    void present(const Framebuffer& screen, Phase phase) override;
    void wait(Time deadline, bool untilKey, KeyQueue& keys) override;
    void poll(KeyQueue& keys) override;
    Time now() override { return monotonicNow(); }
    void close() override;

private:
    // Drawing into a window of another program's (or the root window): it is
    // not ours to size, show, or take input from.
    bool given() const { return settings_.windowId != 0 || settings_.rootWindow; }
    bool openGiven(const Xlib& x, std::string& why);
    bool openOwn(std::string& why);
    void watchPointer();
    bool pointerAt(int& x, int& y);
    bool pointerMoved();
    bool makeTexture(int nearest);
    void upload();
    void writeRows(const std::uint8_t* screen, int first, int end);
    void draw();
    void handle(const SDL_Event& e, KeyQueue& keys);
    void pump(KeyQueue& keys);

    WindowSettings settings_;
    Size screen_;
    std::array<std::uint32_t, 16> lut_;
    bool sdlUp_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    // Holds the screen already blown up by `nearest_` with whole pixels: the
    // renderer then copies it 1:1 or stretches only the last fraction.
    SDL_Texture* stream_ = nullptr;
    int nearest_ = 0;
    // ARGB, or XRGB where the window is that: our lookup fits both, and a
    // texture in the window's own format is copied without conversion.
    Uint32 format_ = SDL_PIXELFORMAT_ARGB8888;
    // What the texture shows, so an upload converts only the rows that changed.
    std::vector<std::uint8_t> shown_;
    bool shownValid_ = false;
    const Framebuffer* last_ = nullptr;
    bool redraw_ = false;
    // A screensaver in its own window: where the pointer was at the start.
    bool endOnInput_ = false;
    int pointerX_ = 0;
    int pointerY_ = 0;
    Xlib xlib_;
    Display* xDisplay_ = nullptr;  // SDL's connection, where it is X11
};

bool WindowBackend::open(std::string& why) {
    // main's handlers turn SIGINT and SIGTERM into a stop; SDL must not take them over.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // The software renderer costs least where the GL path is itself software
    // (llvmpipe, Xvfb). SetHint yields to the user's own environment.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only the display server that is named: trying the others would have
    // their libraries complain on stderr when it refuses. A window given by
    // its id is an X window.
    const bool x11Only = isSet("DISPLAY") && (given() || !isSet("WAYLAND_DISPLAY"));
    if (x11Only) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (!isSet("DISPLAY") && isSet("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const char* forced = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if (x11Only && forced && std::string_view(forced) == "x11") {
            why = std::string("cannot open display ") + std::getenv("DISPLAY");
        } else {
            why = std::string("no display: ") + SDL_GetError();
        }
        return false;
    }
    sdlUp_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || offscreenDriver(driver)) {
        why = std::string("no display: SDL found only its \"") + (driver ? driver : "?") + "\" video driver";
        return false;
    }
    const bool x11 = std::string_view(driver) == "x11";
    if (given() && !x11) {
        why = std::string("an X window was named, but SDL shows on \"") + driver + "\"";
        return false;
    }
    if (!(given() ? openGiven(x11 ? loadXlib() : Xlib{}, why) : openOwn(why))) return false;

    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
        why = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    if (SDL_GetWindowPixelFormat(window_) == SDL_PIXELFORMAT_RGB888) format_ = SDL_PIXELFORMAT_RGB888;
    if (!makeTexture(1)) {
        why = std::string("cannot make the window's texture: ") + SDL_GetError();
        return false;
    }

    if (!given() && !settings_.fullscreen) {
        const Size shape = shownShape(screen_, settings_.squarePixels);
        // Renderer pixels per window unit: above 1 on HiDPI screens.
        int ww = 1, wh = 1, ow = 1, oh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        const double density = ww > 0 && ow > 0 ? static_cast<double>(ow) / ww : 1.0;
        int scale = settings_.scale;
        if (scale <= 0) {
            SDL_Rect usable{0, 0, shape.w, shape.h};
            const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
            if (SDL_GetDisplayUsableBounds(display, &usable) != 0) SDL_GetDisplayBounds(display, &usable);
            scale = fitScale(shape, {static_cast<int>(usable.w * density), static_cast<int>(usable.h * density)});
        }
        SDL_SetWindowSize(window_, static_cast<int>(shape.w * scale / density + 0.5),
                          static_cast<int>(shape.h * scale / density + 0.5));
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    if (!given()) {
        if (settings_.screensaver) watchPointer();
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
    }
    draw();
    return true;
}

bool WindowBackend::openOwn(std::string& why) {
    // A screensaver covers the screen.
    if (settings_.screensaver) settings_.fullscreen = true;
    const Size shape = shownShape(screen_, settings_.squarePixels);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    if (settings_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") catchXErrors(loadXlib(), 0);
    window_ = SDL_CreateWindow("demo3d", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, shape.w, shape.h, flags);
    if (!window_) {
        why = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool WindowBackend::openGiven(const Xlib& x, std::string& why) {
    if (!x.loaded()) {
        why = "cannot reach the X library SDL uses";
        return false;
    }
    XID id = settings_.windowId;
    if (settings_.rootWindow) {
        Display* d = x.openDisplay(nullptr);
        if (!d) {
            why = std::string("cannot open display ") + std::getenv("DISPLAY");
            return false;
        }
        id = DefaultRootWindow(d);
        x.closeDisplay(d);
    }
    catchXErrors(x, id);
    window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(id));
    // SDL asks the server about the window at once: one that is not there is an error by now.
    if (!window_ || windowGone) {
        const std::string reason = windowGone ? "there is no such window" : SDL_GetError();
        why = "cannot draw into X window " + hexId(id) + ": " + reason;
        return false;
    }
    // SDL listens to nothing on a window it did not make: its size and its
    // exposures are asked for here, beside what this connection hears already.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        XWindowAttributes a{};
        if (x.getWindowAttributes(info.info.x11.display, id, &a)) {
            x.selectInput(info.info.x11.display, id, a.your_event_mask | StructureNotifyMask | ExposureMask);
        }
    }
    takeTerm();
    return true;
}

void WindowBackend::watchPointer() {
    SDL_ShowCursor(SDL_DISABLE);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        xlib_ = loadXlib();
        xDisplay_ = info.info.x11.display;
    }
    endOnInput_ = pointerAt(pointerX_, pointerY_);
}

// Asked of the X server each time: SDL renews its own answer only on device
// motion, not when another program warps the pointer.
bool WindowBackend::pointerAt(int& x, int& y) {
    if (xDisplay_ && xlib_.queryPointer) {
        Window root = 0, child = 0;
        int wx = 0, wy = 0;
        unsigned mask = 0;
        return xlib_.queryPointer(xDisplay_, DefaultRootWindow(xDisplay_), &root, &child, &x, &y, &wx, &wy, &mask);
    }
    SDL_GetGlobalMouseState(&x, &y);
    return true;
}

bool WindowBackend::pointerMoved() {
    int x = pointerX_, y = pointerY_;
    if (!pointerAt(x, y)) return false;
    const long dx = x - pointerX_, dy = y - pointerY_;
    return dx * dx + dy * dy > kPointerSlack * kPointerSlack;
}

bool WindowBackend::makeTexture(int nearest) {
    if (stream_) SDL_DestroyTexture(stream_);
    nearest_ = 0;
    shownValid_ = false;
    stream_ = SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_STREAMING,
                                screen_.w * nearest, screen_.h * nearest);
    if (!stream_) return false;
    nearest_ = nearest;
    SDL_SetTextureBlendMode(stream_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(stream_, SDL_ScaleModeLinear);
    return true;
}

void WindowBackend::upload() {
    const std::vector<std::uint8_t>& now = last_->pixels();
    const std::size_t w = static_cast<std::size_t>(screen_.w);
    auto same = [&](int y) { return shownValid_ && std::memcmp(&now[y * w], &shown_[y * w], w) == 0; };
    // One lock per run of changed rows: a frame of the animation changes few.
    for (int first = 0; first < screen_.h;) {
        if (same(first)) {
            ++first;
            continue;
        }
        int end = first + 1;
        while (end < screen_.h && !same(end)) ++end;
        writeRows(now.data(), first, end);
        first = end;
    }
    shown_ = now;
    shownValid_ = true;
}

void WindowBackend::writeRows(const std::uint8_t* screen, int first, int end) {
    const int k = nearest_;
    const SDL_Rect rows{0, first * k, screen_.w * k, (end - first) * k};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(stream_, &rows, &pixels, &pitch) != 0) return;
    auto* to = static_cast<std::uint8_t*>(pixels);
    const std::size_t rowBytes = static_cast<std::size_t>(screen_.w) * k * sizeof(std::uint32_t);
    for (int y = first; y < end; ++y) {
        blowUpRow(screen + static_cast<std::size_t>(y) * screen_.w, reinterpret_cast<std::uint32_t*>(to), screen_.w,
                  k, lut_);
        for (int r = 1; r < k; ++r) std::memcpy(to + static_cast<std::size_t>(r) * pitch, to, rowBytes);
        to += static_cast<std::size_t>(k) * pitch;
    }
    SDL_UnlockTexture(stream_);
}

void WindowBackend::draw() {
    redraw_ = false;
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
    if (!last_) {
        // Black until the first present, rather than whatever was under the window.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        return;
    }
    const Plan p = plan(screen_, settings_.squarePixels, {ow, oh});
    if (p.nearest != nearest_ && !makeTexture(p.nearest) && !makeTexture(1)) return;
    upload();
    const SDL_Rect dest{p.dest.x, p.dest.y, p.dest.w, p.dest.h};
    // Bars only where the picture leaves some; a full cover needs no clearing.
    if (dest.x != 0 || dest.y != 0 || dest.w != ow || dest.h != oh) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    SDL_RenderCopy(renderer_, stream_, nullptr, &dest);
    SDL_RenderPresent(renderer_);
}

void WindowBackend::present(const Framebuffer& screen, Phase /*phase*/) {
    if (!renderer_) return;
    last_ = &screen;
    draw();
}

void WindowBackend::handle(const SDL_Event& e, KeyQueue& keys) {
    // A screensaver ends on any input at all, a lone shift key or a click too.
    if (endOnInput_ && (e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN)) throw HostStop{0, ""};
    switch (e.type) {
        case SDL_QUIT:
            throw HostStop{0, ""};
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    throw HostStop{0, ""};
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    redraw_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
            redraw_ = true;
            break;
        case SDL_RENDER_DEVICE_RESET:
            // The texture is gone: the next draw makes it again from the last screen.
            if (stream_) SDL_DestroyTexture(stream_);
            stream_ = nullptr;
            nearest_ = 0;
            redraw_ = true;
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            for (int code : keyCodes(e.key.keysym)) keys.push(code);
            break;
        default:
            break;
    }
}

void WindowBackend::pump(KeyQueue& keys) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e, keys);
    if (windowGone || terminated) throw HostStop{0, ""};
    if (endOnInput_ && pointerMoved()) throw HostStop{0, ""};
    if (redraw_) draw();
}

void WindowBackend::poll(KeyQueue& keys) {
    if (renderer_) pump(keys);
}

void WindowBackend::wait(Time deadline, bool untilKey, KeyQueue& keys) {
    if (!renderer_) return;
    // No key can reach a window we were given: a wait for one would never end.
    if (untilKey && given()) {
        pump(keys);
        keys.push(' ');
        return;
    }
    for (;;) {
        pump(keys);
        if (untilKey && !keys.empty()) return;
        if (stopSignal() != 0) return;
        const Time left = deadline - now();
        if (left <= Time::zero()) return;
        // Sleep in short slices and look at the events between them. SDL's own
        // timed wait would have it send wake-up events to the window from a
        // second X connection, which can arrive after the window is destroyed
        // and end the process in Xlib's error handler.
        sleepUntil(std::min(deadline, now() + kSlice));
    }
}

void WindowBackend::close() {
    // Everything is marked gone before SDL is called: should SDL end the
    // process on the way (Xlib does on an X error), the destructor that runs
    // then must not free it all again.
    last_ = nullptr;
    SDL_Texture* stream = std::exchange(stream_, nullptr);
    SDL_Renderer* renderer = std::exchange(renderer_, nullptr);
    SDL_Window* window = std::exchange(window_, nullptr);
    const bool sdlUp = std::exchange(sdlUp_, false);
    endOnInput_ = false;
    xDisplay_ = nullptr;
    giveTermBack();
    // Destroyed from outside: freeing it would be another X error, reported
    // after SDL has put Xlib's fatal handler back. The process is ending.
    if (windowGone) return;
    if (stream) SDL_DestroyTexture(stream);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (sdlUp) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }
}

// Without a display server SDL would only probe (and have its libraries
// complain on stderr) before falling back to an off-screen driver.
bool canStartWindow(const HostSettings& /*host*/, std::string& why) {
    const WindowSettings& settings = windowSettings;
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

std::unique_ptr<Backend> openWindow(const HostSettings& /*host*/, int width, int height, std::string& why) {
    auto backend = std::make_unique<WindowBackend>(windowSettings, width, height);
    if (!backend->open(why)) return nullptr;
    return backend;
}

}  // namespace

const BackendType windowBackend = {
    "window",
    "an SDL2 window, scaled, or the whole screen with --fullscreen",
    true,
    false,
    canStartWindow,
    openWindow,
    &windowOptions,
};

}  // namespace demo3d::display
