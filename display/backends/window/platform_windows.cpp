// The window on Windows: SDL's window, of our own or one we are given by its
// handle (a screensaver's preview), which ends the run when its owner destroys it.
// windows.h first: timeapi.h needs it.
// clang-format off
#include <windows.h>
#include <timeapi.h>
// clang-format on

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "display/backends/window/sdlwindow.h"
#include "display/backends/window/settings.h"
#include "display/backends/window/window.h"

namespace demo3d::display {

namespace {

// Longest a wait sleeps before it looks at events and stop signals again.
constexpr std::chrono::milliseconds kSlice{10};

class WindowsWindow : public SdlWindow {
public:
    using SdlWindow::SdlWindow;
    ~WindowsWindow() override { close(); }

    bool open(std::string& why);
    void close() override;

private:
    HWND givenWindow() const { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(settings_.windowId)); }
    bool check() override;
    // Windows' own screensavers end on losing activation.
    bool endsWhenDeactivated() const override { return true; }
    bool pointerAt(int& x, int& y) override;
    void sleep(Time deadline) override;

    bool sdlUp_ = false;
    bool finerTimer_ = false;
};

bool WindowsWindow::open(std::string& why) {
    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // The window's own surface, a DIB section that Windows copies from a
    // rectangle at a time; no Direct3D texture made of it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // Our own lookup and scaling: Windows' DPI scaling would blur the picture again.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("no display: ") + SDL_GetError();
        return false;
    }
    sdlUp_ = true;
    // Sleep counts in the system's timer ticks, 15.6 ms unless asked for finer.
    finerTimer_ = timeBeginPeriod(1) == TIMERR_NOERROR;

    if (given()) {
        if (!IsWindow(givenWindow())) {
            why = "cannot draw into window " + hexId(settings_.windowId) + ": there is no such window";
            return false;
        }
        window_ = SDL_CreateWindowFrom(givenWindow());
        if (!window_) {
            why = "cannot draw into window " + hexId(settings_.windowId) + ": " + SDL_GetError();
            return false;
        }
    } else {
        if (settings_.screensaver) settings_.fullscreen = true;
        const Size shape = shownShape(screen_, settings_.squarePixels);
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
        if (settings_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow("demo3d", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, shape.w, shape.h, flags);
        if (!window_) {
            why = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
    }
    // A renderer the user names is theirs to have.
    const char* named = std::getenv("SDL_RENDER_DRIVER");
    if (!presenter_.attach(window_, !(named && *named), why)) return false;
    if (!given() && !settings_.fullscreen) sizeOwnWindow();
    if (!given()) showOwnWindow();
    followVisibility();
    presenter_.show();
    return true;
}

bool WindowsWindow::pointerAt(int& x, int& y) {
    POINT at{};
    if (!GetCursorPos(&at)) return false;
    x = at.x;
    y = at.y;
    return true;
}

bool WindowsWindow::check() {
    // The preview's owner destroys its window when the preview is over.
    if (given() && !IsWindow(givenWindow())) throw HostStop{0, ""};
    return true;
}

void WindowsWindow::sleep(Time deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::min<Time>(deadline - now(), kSlice));
    Sleep(static_cast<DWORD>(std::max<long long>(0, left.count())));
}

void WindowsWindow::close() {
    SDL_Window* window = std::exchange(window_, nullptr);
    const bool sdlUp = std::exchange(sdlUp_, false);
    endOnInput_ = false;
    if (std::exchange(finerTimer_, false)) timeEndPeriod(1);
    presenter_.release(true);
    if (window) SDL_DestroyWindow(window);
    if (sdlUp) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }
}

}  // namespace

bool canStartPlatformWindow(const WindowSettings& settings, std::string& why) {
    if (settings.rootWindow) {
        why = "--root draws on an X root window, which Windows has not";
        return false;
    }
    return true;
}

std::unique_ptr<SdlWindow> openPlatformWindow(const WindowSettings& settings, int width, int height, std::string& why) {
    auto backend = std::make_unique<WindowsWindow>(settings, width, height);
    if (!backend->open(why)) return nullptr;
    return backend;
}

}  // namespace demo3d::display
