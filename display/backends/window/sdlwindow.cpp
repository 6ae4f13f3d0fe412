// Presenting, events and waits of the window, for every platform.
#include "display/backends/window/sdlwindow.h"

#include <algorithm>
#include <cstdio>

#include "display/backends/window/keys.h"
#ifdef DEMO3D_HAVE_WAYLAND
#include "display/backends/window/platform_wayland.h"
#endif
#include "display/backends/window/window.h"
#include "process/signals.h"

namespace demo3d::display {

namespace {

// A screensaver in its own window ends when the pointer has gone further than this.
constexpr int kPointerSlack = 8;

bool moved(int x0, int y0, int x, int y) {
    const long dx = x - x0, dy = y - y0;
    return dx * dx + dy * dy > kPointerSlack * kPointerSlack;
}

}  // namespace

std::string hexId(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

SdlWindow::SdlWindow(const WindowSettings& settings, int width, int height)
    : settings_(settings), screen_{width, height}, presenter_(screen_, settings.squarePixels) {}

Time SdlWindow::now() { return std::chrono::steady_clock::now().time_since_epoch(); }

void SdlWindow::sizeOwnWindow() {
    const Size shape = shownShape(screen_, settings_.squarePixels);
    // Drawn pixels per window unit: above 1 on HiDPI screens.
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    const double density = ww > 0 && pw > 0 ? static_cast<double>(pw) / ww : 1.0;
    // The window manager's frame round it.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!frame(top, left, bottom, right)) top = left = bottom = right = 0;
    // The screen less its panels (_NET_WORKAREA on X11).
    SDL_Rect usable{0, 0, shape.w, shape.h};
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) SDL_GetDisplayBounds(display, &usable);
    const int roomW = usable.w - left - right, roomH = usable.h - top - bottom;
    int scale = settings_.scale;
    if (scale <= 0) scale = fitScale(shape, {static_cast<int>(roomW * density), static_cast<int>(roomH * density)});
    const int w = static_cast<int>(shape.w * scale / density + 0.5);
    const int h = static_cast<int>(shape.h * scale / density + 0.5);
    // Centred there, frame and all.
    const int x = usable.x + (placesFrame() ? 0 : left) + std::max(0, roomW - w) / 2;
    const int y = usable.y + (placesFrame() ? 0 : top) + std::max(0, roomH - h) / 2;
    if (w != ww || h != wh) SDL_SetWindowSize(window_, w, h);
    int nowX = 0, nowY = 0;
    SDL_GetWindowPosition(window_, &nowX, &nowY);
    if (x != nowX || y != nowY) SDL_SetWindowPosition(window_, x, y);
}

void SdlWindow::showOwnWindow() {
    if (settings_.screensaver) {
        SDL_ShowCursor(SDL_DISABLE);
        endOnInput_ = true;
        pointerAsked_ = pointerAt(pointerX_, pointerY_);
        pointerKnown_ = pointerAsked_;
    }
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
}

void SdlWindow::followVisibility() {
    const Uint32 flags = SDL_GetWindowFlags(window_);
    presenter_.setHidden(!(flags & SDL_WINDOW_SHOWN) || (flags & SDL_WINDOW_MINIMIZED));
}

bool SdlWindow::pointerMoved() {
    if (!pointerAsked_) return false;
    int x = pointerX_, y = pointerY_;
    return pointerAt(x, y) && moved(pointerX_, pointerY_, x, y);
}

void SdlWindow::present(const Framebuffer& screen, Phase /*phase*/) { presenter_.present(screen.pixels()); }

void SdlWindow::handle(const SDL_Event& e, KeyQueue& keys) {
    // A screensaver ends on any input at all, a lone shift key or a click too.
    if (endOnInput_ && (e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN)) throw HostStop{0, ""};
    switch (e.type) {
        case SDL_QUIT:
            // A compositor that went away says so this way too.
            if (lost()) break;
            throw HostStop{0, ""};
        case SDL_MOUSEMOTION:
            // Where the platform cannot be asked (Wayland), the pointer is
            // known only from motion over the window.
            if (!endOnInput_ || pointerAsked_) break;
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
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_MINIMIZED:
                    presenter_.setHidden(true);
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    presenter_.setHidden(false);
                    presenter_.lostPicture();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    active_ = true;
                    presenter_.lostPicture();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Where a screensaver ends when another window is made the
                    // active one (once it has been active itself).
                    if (endOnInput_ && active_ && endsWhenDeactivated()) throw HostStop{0, ""};
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    presenter_.lostPicture();
                    break;
                default:
                    break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
            presenter_.lostPicture();
            break;
        case SDL_RENDER_DEVICE_RESET:
            presenter_.lostTextures();
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            for (int code : keyCodes(e.key.keysym)) keys.push(code);
            break;
        default:
            break;
    }
}

void SdlWindow::pump(KeyQueue& keys) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e, keys);
    if (!check()) return;
    if (endOnInput_ && pointerMoved()) throw HostStop{0, ""};
    presenter_.catchUp();
}

void SdlWindow::poll(KeyQueue& keys) {
    if (window_) pump(keys);
}

void SdlWindow::wait(Time deadline, bool untilKey, KeyQueue& keys) {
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
        if (deadline <= now()) return;
        sleep(deadline);
    }
}

namespace {

// What the window's row bound from the command line reaches the backend here.
const WindowSettings& settingsOf(const BackendSettings* own) {
    return static_cast<const WindowOptions&>(*own).settings;
}

bool canStartWindow(const HostSettings& /*host*/, const BackendSettings* own, std::string& why) {
    return canStartPlatformWindow(settingsOf(own), why);
}

std::unique_ptr<Backend> openWindow(const HostSettings& /*host*/, const BackendSettings* own, int width, int height,
                                    std::string& why) {
#ifdef DEMO3D_HAVE_WAYLAND
    if (waylandWanted(settingsOf(own))) {
        bool fallBack = false;
        if (auto window = openWaylandWindow(settingsOf(own), width, height, fallBack, why)) return window;
        if (!fallBack) return nullptr;
    }
#endif
    return openPlatformWindow(settingsOf(own), width, height, why);
}

}  // namespace

const BackendType windowBackend = {
    "window",       "an SDL2 window, scaled, or the whole screen with --fullscreen",
    true,           false,
    canStartWindow, openWindow,
    &windowOptions,
};

}  // namespace demo3d::display
