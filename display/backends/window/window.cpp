// The SDL2 window backend. Only what changed is drawn: the screen is compared
// with what the window shows, and the changed rectangles alone are scaled
// (our own scaler, into the window's surface) and sent, the whole window only
// when it is exposed or resized. Where SDL has no such surface (Wayland), or
// the user chose a renderer, a streaming texture gets the changed rectangles
// and the renderer scales it.
#include "display/backends/window/window.h"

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

#include "display/backends/window/damage.h"
#include "display/backends/window/keys.h"
#include "display/backends/window/layout.h"
#include "display/backends/window/probe.h"
#include "display/backends/window/scaler.h"
#include "display/backends/window/settings.h"
#include "display/backends/window/watchdog.h"
#include "display/backends/window/xlib.h"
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

std::string hexId(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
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

// Changed pixels this close on a row are scaled as one run.
constexpr int kRunGap = 4;
// What is sent of them: the tiles of this many window pixels they touch.
constexpr int kSendTile = 16;

// A screensaver in its own window ends when the pointer has gone further than this.
constexpr int kPointerSlack = 8;

// A stop signal came while the window was being made (a display server that
// does not answer): no window, and the program ends as the signal has it.
bool stopped(std::string& why) {
    if (process::stopSignal() == 0) return false;
    why = "stopped by signal " + std::to_string(process::stopSignal());
    return true;
}

bool moved(int x0, int y0, int x, int y) {
    const long dx = x - x0, dy = y - y0;
    return dx * dx + dy * dy > kPointerSlack * kPointerSlack;
}

class WindowBackend : public Backend {
public:
    WindowBackend(const WindowSettings& settings, int width, int height)
        : settings_(settings), screen_{width, height}, argb_(argbPalette()) {}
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
    bool startVideo(std::string& why);
    bool openGiven(std::string& why);
    bool openOwn(std::string& why);
    bool openRenderer(std::string& why);
    void sizeOwnWindow();
    void watchPointer();
    bool pointerAt(int& x, int& y);
    bool pointerMoved();
    // The run's display went away.
    bool lost();
    // Shows what changed in `shown_` since the last draw: `changed`, in screen
    // pixels; everything where the window lost its picture.
    void draw(const std::vector<Rect>& changed);
    void drawSurface(const std::vector<Rect>& changed, bool whole);
    void drawTexture(const std::vector<Rect>& changed);
    bool makeTexture(int nearest);
    void handle(const SDL_Event& e, KeyQueue& keys);
    void pump(KeyQueue& keys);

    WindowSettings settings_;
    Size screen_;
    std::array<std::uint32_t, 16> argb_;
    std::unique_ptr<Watchdog> watchdog_;
    bool sdlUp_ = false;
    std::string driver_;
    std::string displayName_;
    SDL_Window* window_ = nullptr;
    // What the window shows, as colour numbers; valid once something was shown.
    std::vector<std::uint8_t> shown_;
    bool shownValid_ = false;
    // The whole window is drawn again at the next chance (exposed, resized).
    bool redraw_ = false;

    // The window's surface, where SDL has one of its own (X11).
    bool useSurface_ = false;
    SDL_Surface* surface_ = nullptr;
    Size output_;
    // The surface holds the whole picture: an exposure only sends it again.
    bool surfaceHolds_ = false;
    Scaler scaler_;
    std::array<std::uint32_t, 16> lut_{};
    // Drawn here first where the window's pixels are not 32 bits of 8-bit channels.
    SDL_Surface* staging_ = nullptr;
    std::vector<Rect> drawn_;
    std::vector<SDL_Rect> sent_;

    // Otherwise a renderer, and a texture holding the screen already blown up
    // by `nearest_` with whole pixels: the renderer then copies it 1:1 or
    // stretches only the last fraction.
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* stream_ = nullptr;
    int nearest_ = 0;
    bool textureHolds_ = false;
    // ARGB, or XRGB where the window is that: our lookup fits both.
    Uint32 format_ = SDL_PIXELFORMAT_ARGB8888;
    std::vector<std::uint32_t> scratch_;

    // A screensaver in its own window: where the pointer was at the start.
    bool endOnInput_ = false;
    bool pointerKnown_ = false;
    int pointerX_ = 0;
    int pointerY_ = 0;
    x11::Xlib xlib_;
    Display* xDisplay_ = nullptr;  // SDL's connection, where it is X11
    void* wlDisplay_ = nullptr;    // SDL's connection, where it is Wayland
    int connection_ = -1;          // its socket, to wait on
};

bool WindowBackend::startVideo(std::string& why) {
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

bool WindowBackend::open(std::string& why) {
    if (!startVideo(why)) return false;
    if (!(given() ? openGiven(why) : openOwn(why)) || stopped(why)) return false;

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info)) {
        if (info.subsystem == SDL_SYSWM_X11) {
            xDisplay_ = info.info.x11.display;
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

    // A renderer the user names is theirs to have.
    useSurface_ = driver_ == "x11" && !isSet("SDL_RENDER_DRIVER");
    if (useSurface_ && !SDL_GetWindowSurface(window_)) useSurface_ = false;
    if (!useSurface_ && !openRenderer(why)) return false;

    if (!given() && !settings_.fullscreen) sizeOwnWindow();
    if (!given()) {
        if (settings_.screensaver) watchPointer();
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
    }
    draw({});
    return true;
}

bool WindowBackend::openRenderer(std::string& why) {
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
    return true;
}

void WindowBackend::sizeOwnWindow() {
    const Size shape = shownShape(screen_, settings_.squarePixels);
    // Drawn pixels per window unit: above 1 on HiDPI screens.
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    const double density = ww > 0 && pw > 0 ? static_cast<double>(pw) / ww : 1.0;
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

bool WindowBackend::openOwn(std::string& why) {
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

bool WindowBackend::openGiven(std::string& why) {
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

void WindowBackend::watchPointer() {
    SDL_ShowCursor(SDL_DISABLE);
    endOnInput_ = true;
    // Elsewhere (Wayland) the pointer is known only from motion over the window.
    pointerKnown_ = xDisplay_ && pointerAt(pointerX_, pointerY_);
}

// Asked of the X server each time: SDL renews its own answer only on device
// motion, not when another program warps the pointer.
bool WindowBackend::pointerAt(int& x, int& y) {
    if (!xDisplay_ || !xlib_.queryPointer) return false;
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    return xlib_.queryPointer(xDisplay_, DefaultRootWindow(xDisplay_), &root, &child, &x, &y, &wx, &wy, &mask);
}

bool WindowBackend::pointerMoved() {
    if (!xDisplay_ || !pointerKnown_) return false;
    int x = pointerX_, y = pointerY_;
    return pointerAt(x, y) && moved(pointerX_, pointerY_, x, y);
}

bool WindowBackend::lost() {
    if (xDisplay_) return x11::displayLost();
    return wlDisplay_ && waylandCall("wl_display_get_error", wlDisplay_, 0) != 0;
}

bool WindowBackend::makeTexture(int nearest) {
    if (stream_) SDL_DestroyTexture(stream_);
    nearest_ = 0;
    textureHolds_ = false;
    stream_ =
        SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_STREAMING, screen_.w * nearest, screen_.h * nearest);
    if (!stream_) return false;
    nearest_ = nearest;
    SDL_SetTextureBlendMode(stream_, SDL_BLENDMODE_NONE);
    return true;
}

void WindowBackend::draw(const std::vector<Rect>& changed) {
    const bool whole = std::exchange(redraw_, false);
    if (useSurface_) {
        drawSurface(changed, whole);
    } else if (renderer_) {
        drawTexture(changed);
    }
}

void WindowBackend::drawSurface(const std::vector<Rect>& changed, bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    const Size output{surface->w, surface->h};
    const SDL_PixelFormat* f = surface->format;
    // Bytes of one colour each: our blending works on them as they lie.
    auto byteMask = [](Uint32 m) { return m == 0xFFu || m == 0xFF00u || m == 0xFF0000u || m == 0xFF000000u; };
    const bool direct = f->BytesPerPixel == 4 && byteMask(f->Rmask) && byteMask(f->Gmask) && byteMask(f->Bmask);
    if (surface != surface_ || !(output == output_) || !direct != (staging_ != nullptr)) {
        surface_ = surface;
        surfaceHolds_ = false;
        output_ = output;
        const Plan p = plan(screen_, settings_.squarePixels, output);
        scaler_ = Scaler(screen_, p.dest, p.nearest);
        if (staging_) SDL_FreeSurface(staging_);
        staging_ =
            direct ? nullptr : SDL_CreateRGBSurfaceWithFormat(0, output.w, output.h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!direct && !staging_) return;
        for (int i = 0; i < 16; ++i) {
            const std::uint32_t c = kPalette[i];
            lut_[i] = direct ? SDL_MapRGB(f, c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF) : argb_[i];
        }
    }
    SDL_Surface* target = staging_ ? staging_ : surface;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    auto* pixels = static_cast<std::uint32_t*>(target->pixels);
    sent_.clear();
    const Rect all{0, 0, output.w, output.h};
    if (!surfaceHolds_) {
        // Black bars where the picture leaves room, then all of it.
        const Rect d = scaler_.dest();
        if (!(d == all)) {
            for (int y = 0; y < output.h; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target->pixels) +
                                                             static_cast<std::size_t>(y) * target->pitch);
                std::fill_n(row, output.w, lut_[0]);
            }
        }
        if (shownValid_) scaler_.draw(shown_.data(), d, pixels, target->pitch, lut_);
        surfaceHolds_ = shownValid_;
        sent_.push_back({all.x, all.y, all.w, all.h});
    } else {
        drawn_.clear();
        for (const Rect& r : changed) {
            const Rect o = scaler_.shows(r);
            if (o.w <= 0 || o.h <= 0) continue;
            scaler_.draw(shown_.data(), o, pixels, target->pitch, lut_);
            drawn_.push_back(o);
        }
        // Sent in tiles: a request for each run would cost the server more
        // than the few pixels between them.
        for (const Rect& o : coarsen(drawn_, output.w, output.h, kSendTile)) sent_.push_back({o.x, o.y, o.w, o.h});
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (staging_) {
        for (SDL_Rect r : sent_) {
            SDL_Rect to = r;
            SDL_BlitSurface(staging_, &r, surface, &to);
        }
    }
    // Exposed: all of it again, as it is.
    if (whole) {
        sent_.assign(1, SDL_Rect{all.x, all.y, all.w, all.h});
    }
    if (!sent_.empty()) SDL_UpdateWindowSurfaceRects(window_, sent_.data(), static_cast<int>(sent_.size()));
}

void WindowBackend::drawTexture(const std::vector<Rect>& changed) {
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
    if (!shownValid_) {
        // Black until the first present, rather than whatever was under the window.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        return;
    }
    const Plan p = plan(screen_, settings_.squarePixels, {ow, oh});
    if (p.nearest != nearest_ || !stream_) {
        if (!makeTexture(p.nearest) && !makeTexture(1)) return;
    }
    // Whole pixels where nothing is stretched: cheaper for a GPU done in software too.
    SDL_SetTextureScaleMode(stream_, p.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    const std::vector<Rect> all{{0, 0, screen_.w, screen_.h}};
    const int k = nearest_;
    for (const Rect& r : textureHolds_ ? coarsen(changed, screen_.w, screen_.h, 8) : all) {
        const int w = r.w * k;
        scratch_.resize(static_cast<std::size_t>(w) * r.h * k);
        std::uint32_t* to = scratch_.data();
        for (int y = r.y; y < r.y + r.h; ++y) {
            blowUpRow(shown_.data() + static_cast<std::size_t>(y) * screen_.w + r.x, to, r.w, k, argb_);
            for (int i = 1; i < k; ++i) std::memcpy(to + static_cast<std::size_t>(i) * w, to, w * sizeof *to);
            to += static_cast<std::size_t>(w) * k;
        }
        const SDL_Rect at{r.x * k, r.y * k, w, r.h * k};
        SDL_UpdateTexture(stream_, &at, scratch_.data(), w * static_cast<int>(sizeof(std::uint32_t)));
    }
    textureHolds_ = true;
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
    if (!window_) return;
    const std::vector<std::uint8_t>& now = screen.pixels();
    if (!shownValid_) {
        shown_ = now;
        shownValid_ = true;
        surfaceHolds_ = false;
        textureHolds_ = false;
        draw({});
        return;
    }
    const std::vector<Rect> changed = changedRuns(shown_.data(), now.data(), screen_.w, screen_.h, kRunGap);
    if (changed.empty() && !redraw_) return;
    // The runs hold every pixel that changed.
    for (const Rect& r : changed)
        for (int y = r.y; y < r.y + r.h; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * screen_.w + r.x;
            std::memcpy(shown_.data() + at, now.data() + at, static_cast<std::size_t>(r.w));
        }
    draw(changed);
}

void WindowBackend::handle(const SDL_Event& e, KeyQueue& keys) {
    // A screensaver ends on any input at all, a lone shift key or a click too.
    if (endOnInput_ && (e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN)) throw HostStop{0, ""};
    switch (e.type) {
        case SDL_QUIT:
            // A compositor that went away says so this way too.
            if (lost()) break;
            throw HostStop{0, ""};
        case SDL_MOUSEMOTION:
            if (!endOnInput_ || xDisplay_) break;
            if (!pointerKnown_) {
                pointerKnown_ = true;
                pointerX_ = e.motion.x;
                pointerY_ = e.motion.y;
            } else if (moved(pointerX_, pointerY_, e.motion.x, e.motion.y)) {
                throw HostStop{0, ""};
            }
            break;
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
            // The texture is gone: the next draw makes it again from what is shown.
            if (stream_) SDL_DestroyTexture(stream_);
            stream_ = nullptr;
            nearest_ = 0;
            textureHolds_ = false;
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
    if (lost()) {
        // A signal that cut the connection (see Watchdog) is the run's end, not the display's.
        if (process::stopSignal() != 0) return;
        throw HostStop{kStatusDisplayLost, "lost the display " + process::quote(displayName_)};
    }
    if (x11::windowGone()) throw HostStop{0, ""};
    if (endOnInput_ && pointerMoved()) throw HostStop{0, ""};
    if (redraw_) draw({});
}

void WindowBackend::poll(KeyQueue& keys) {
    if (window_) pump(keys);
}

void WindowBackend::wait(Time deadline, bool untilKey, KeyQueue& keys) {
    if (!window_) return;
    // No key can reach a window we were given: a wait for one would never end.
    if (untilKey && given()) {
        pump(keys);
        keys.push(' ');
        return;
    }
    for (;;) {
        pump(keys);
        if (untilKey && !keys.empty()) return;
        if (process::stopSignal() != 0) return;
        const Time left = deadline - now();
        if (left <= Time::zero()) return;
        // Until the display server says something, or the deadline, or a
        // signal. SDL's own timed wait would have it send wake-up events to
        // the window from a second X connection, which can arrive after the
        // window is destroyed and end the process in Xlib's error handler.
        if (connection_ < 0) {
            sleepUntil(std::min(deadline, now() + kBlindSlice));
            continue;
        }
        const Time until = std::min(left, Time{kSlice});
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(until.count() / 1'000'000'000);
        ts.tv_nsec = static_cast<long>(until.count() % 1'000'000'000);
        pollfd p{connection_, POLLIN, 0};
        ppoll(&p, 1, &ts, nullptr);
    }
}

void WindowBackend::close() {
    // Everything is marked gone before SDL is called: should SDL end the
    // process on the way, the destructor that runs then must not free it all again.
    shownValid_ = false;
    surfaceHolds_ = false;
    surface_ = nullptr;
    SDL_Texture* stream = std::exchange(stream_, nullptr);
    SDL_Renderer* renderer = std::exchange(renderer_, nullptr);
    SDL_Surface* staging = std::exchange(staging_, nullptr);
    SDL_Window* window = std::exchange(window_, nullptr);
    const bool sdlUp = std::exchange(sdlUp_, false);
    const bool dead = lost() || (driver_ == "x11" && x11::displayLost());
    endOnInput_ = false;
    xDisplay_ = nullptr;
    wlDisplay_ = nullptr;
    connection_ = -1;
    if (staging) SDL_FreeSurface(staging);
    // Destroyed from outside, or the display is gone: freeing it would be
    // another error on a dead window or connection. The process is ending.
    if (!x11::windowGone() && !dead) {
        if (stream) SDL_DestroyTexture(stream);
        if (renderer) SDL_DestroyRenderer(renderer);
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

// Without a display server SDL would only probe (and have its libraries
// complain on stderr) before falling back to an off-screen driver.
bool canStartWindow(const HostSettings& /*host*/, const BackendSettings* own, std::string& why) {
    const WindowSettings& settings = static_cast<const WindowOptions&>(*own).settings;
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

std::unique_ptr<Backend> openWindow(const HostSettings& /*host*/, const BackendSettings* own, int width, int height,
                                    std::string& why) {
    auto backend = std::make_unique<WindowBackend>(static_cast<const WindowOptions&>(*own).settings, width, height);
    if (!backend->open(why)) return nullptr;
    return backend;
}

}  // namespace

const BackendType windowBackend = {
    "window",       "an SDL2 window, scaled, or the whole screen with --fullscreen",
    true,           false,
    canStartWindow, openWindow,
    &windowOptions,
};

}  // namespace demo3d::display
