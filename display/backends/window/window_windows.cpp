// The SDL2 window backend on Windows: the same picture as on Linux (our own
// colour lookup into a streaming texture that the renderer scales), in a
// window of our own or in one we are given by its handle (a screensaver's
// preview), which ends the run when its owner destroys it.
// windows.h first: timeapi.h needs it.
// clang-format off
#include <windows.h>
#include <timeapi.h>
// clang-format on

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "display/backends/window/keys.h"
#include "display/backends/window/layout.h"
#include "display/backends/window/settings.h"
#include "display/backends/window/window.h"
#include "process/signals.h"

namespace demo3d::display {

namespace {

// Longest a wait sleeps before it looks at events and stop signals again.
constexpr std::chrono::milliseconds kSlice{10};
// A screensaver in its own window ends when the pointer has gone further than this.
constexpr int kPointerSlack = 8;

// The steady clock never jumps when the wall clock is set, so a deadline handed to wait must be
// counted on this same clock, as now() gives it.
Time monotonicNow() { return std::chrono::steady_clock::now().time_since_epoch(); }

std::string hexId(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// A non-null renderer_ is the sign that the window is open: present, poll and wait do nothing
// without it. The run is ended from inside by throwing HostStop out of handle or pump, so poll and
// wait can both throw.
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
    // A window id of 0 means that we make, show and size a window of our own.
    bool given() const { return settings_.windowId != 0; }
    HWND givenWindow() const { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(settings_.windowId)); }
    bool makeTexture(int nearest);
    void upload();
    void draw();
    void handle(const SDL_Event& e, KeyQueue& keys);
    void pump(KeyQueue& keys);
    bool pointerMoved() const;

    WindowSettings settings_;
    Size screen_;
    std::array<std::uint32_t, 16> lut_;
    bool sdlUp_ = false;
    // Set only if timeBeginPeriod succeeded, because each such call has to be matched by one
    // timeEndPeriod.
    bool finerTimer_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* stream_ = nullptr;
    // The whole factor by which stream_ is larger than the screen on each side, or 0 while there
    // is no texture.
    int nearest_ = 0;
    // Not owned: the caller's framebuffer from the latest present. Redraws read it again, so it
    // has to stay alive until the next present or close.
    const Framebuffer* last_ = nullptr;
    bool redraw_ = false;
    bool endOnInput_ = false;
    POINT pointer_{};
};

// Gives up at the first step that fails, with the reason in why, and leaves what was already made
// to close(), which the destructor calls.
bool WindowBackend::open(std::string& why) {
    SDL_SetMainReady();
    // Presenting must not block until the display refreshes, since the pace is kept by wait.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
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
        // Created hidden, so that its final size and place are set before anyone sees it.
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
        if (settings_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow("demo3d", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, shape.w, shape.h, flags);
        if (!window_) {
            why = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
        why = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    // Factor 1 is enough to learn whether textures work at all; draw swaps in the factor that fits
    // once there is a picture.
    if (!makeTexture(1)) {
        why = std::string("cannot make the window's texture: ") + SDL_GetError();
        return false;
    }
    if (!given() && !settings_.fullscreen) {
        const Size shape = shownShape(screen_, settings_.squarePixels);
        int scale = settings_.scale;
        if (scale <= 0) {
            // Starts as the bare shape, so there is still a size to fit if both queries about the
            // display fail.
            SDL_Rect usable{0, 0, shape.w, shape.h};
            const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
            if (SDL_GetDisplayUsableBounds(display, &usable) != 0) SDL_GetDisplayBounds(display, &usable);
            scale = fitScale(shape, {usable.w, usable.h});
        }
        SDL_SetWindowSize(window_, shape.w * scale, shape.h * scale);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    if (!given()) {
        if (settings_.screensaver) {
            SDL_ShowCursor(SDL_DISABLE);
            // Only a start position that could be read arms the ending on input, as pointerMoved
            // measures from it.
            endOnInput_ = GetCursorPos(&pointer_);
        }
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
    }
    // Nothing has been presented yet, so this paints the window black.
    draw();
    return true;
}

// Compares squared distances from the position at the start, so slow drift adds up. A move of 8
// across gives 64, which is not over 64 and is ignored; 6 across and 6 down gives 72 and counts.
// An unreadable position counts as no move.
bool WindowBackend::pointerMoved() const {
    POINT now{};
    if (!GetCursorPos(&now)) return false;
    const long dx = now.x - pointer_.x, dy = now.y - pointer_.y;
    return dx * dx + dy * dy > kPointerSlack * kPointerSlack;
}

bool WindowBackend::makeTexture(int nearest) {
    if (stream_) SDL_DestroyTexture(stream_);
    // Cleared before the attempt, so that a failure leaves 0 beside a null stream_ and not the old
    // texture's factor.
    nearest_ = 0;
    stream_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, screen_.w * nearest,
                                screen_.h * nearest);
    if (!stream_) return false;
    nearest_ = nearest;
    SDL_SetTextureBlendMode(stream_, SDL_BLENDMODE_NONE);
    // Whole-number enlargement is done in upload with hard pixel edges; the renderer smooths only
    // the stretch that remains from there to the final size.
    SDL_SetTextureScaleMode(stream_, SDL_ScaleModeLinear);
    return true;
}

// Needs last_ and stream_ set, which draw sees to. Each screen row is looked up and widened once,
// then copied down: with k = 3 there is one blowUpRow and two copies, and the target moves on by
// three rows. Rows are stepped by pitch, in bytes, because it may be longer than rowBytes.
void WindowBackend::upload() {
    const int k = nearest_;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(stream_, nullptr, &pixels, &pitch) != 0) return;
    auto* to = static_cast<std::uint8_t*>(pixels);
    const std::uint8_t* from = last_->pixels().data();
    const std::size_t rowBytes = static_cast<std::size_t>(screen_.w) * k * sizeof(std::uint32_t);
    for (int y = 0; y < screen_.h; ++y) {
        blowUpRow(from + static_cast<std::size_t>(y) * screen_.w, reinterpret_cast<std::uint32_t*>(to), screen_.w, k,
                  lut_);
        for (int r = 1; r < k; ++r) std::memcpy(to + static_cast<std::size_t>(r) * pitch, to, rowBytes);
        to += static_cast<std::size_t>(k) * pitch;
    }
    SDL_UnlockTexture(stream_);
}

void WindowBackend::draw() {
    redraw_ = false;
    int ow = 0, oh = 0;
    // A window without any area has nothing to draw.
    if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Whatever the picture does not cover stays black.
    SDL_RenderClear(renderer_);
    if (last_) {
        const Plan p = plan(screen_, settings_.squarePixels, {ow, oh});
        // The texture is rebuilt only when the fitting factor changes. If the large one cannot be
        // made, factor 1 serves and the renderer does all the scaling; as nearest_ then differs
        // from the plan, the next draw tries the large one again.
        if (p.nearest != nearest_ && !makeTexture(p.nearest) && !makeTexture(1)) return;
        upload();
        const SDL_Rect dest{p.dest.x, p.dest.y, p.dest.w, p.dest.h};
        SDL_RenderCopy(renderer_, stream_, nullptr, &dest);
    }
    SDL_RenderPresent(renderer_);
}

void WindowBackend::present(const Framebuffer& screen, Phase /*phase*/) {
    if (!renderer_) return;
    last_ = &screen;
    draw();
}

void WindowBackend::handle(const SDL_Event& e, KeyQueue& keys) {
    // Comes before the switch, so the key that ends a screensaver never reaches the queue.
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
                    // Only noted here: pump draws once after the queue is empty, however many such
                    // events came together.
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
            // A device reset loses the textures. With nearest_ at 0, the next draw that has a
            // picture finds a mismatch and makes a new one.
            if (stream_) SDL_DestroyTexture(stream_);
            stream_ = nullptr;
            nearest_ = 0;
            redraw_ = true;
            break;
        case SDL_KEYDOWN:
            // A key held down counts as one press, so auto-repeat cannot fill the queue.
            if (e.key.repeat) break;
            for (int code : keyCodes(e.key.keysym)) keys.push(code);
            break;
        default:
            break;
    }
}

// The checks that end the run come before the redraw, so nothing is drawn into a given window that
// has already been destroyed.
void WindowBackend::pump(KeyQueue& keys) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e, keys);
    // The preview's owner destroys its window when the preview is over.
    if (given() && !IsWindow(givenWindow())) throw HostStop{0, ""};
    if (endOnInput_ && pointerMoved()) throw HostStop{0, ""};
    if (redraw_) draw();
}

void WindowBackend::poll(KeyQueue& keys) {
    if (renderer_) pump(keys);
}

// Returns at the deadline, on a stop signal or, with untilKey, as soon as the queue holds a key,
// even one from earlier. Events are handled at least once, even if the deadline has already
// passed.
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
        if (process::stopSignal() != 0) return;
        const Time left = deadline - now();
        if (left <= Time::zero()) return;
        // Rounded up, because 0.3 ms cut down to 0 would make Sleep return at once and the loop
        // spin until the deadline. With 25 ms left it sleeps about 10, 10 and 5.
        const auto sleep = std::chrono::ceil<std::chrono::milliseconds>(std::min<Time>(left, kSlice));
        Sleep(static_cast<DWORD>(sleep.count()));
    }
}

// Also clears up after an open that stopped halfway. Each member is emptied as it is taken, so a
// second call finds nothing to release. The order is fixed: texture before its renderer, renderer
// before its window, and SDL itself last.
void WindowBackend::close() {
    last_ = nullptr;
    SDL_Texture* stream = std::exchange(stream_, nullptr);
    SDL_Renderer* renderer = std::exchange(renderer_, nullptr);
    SDL_Window* window = std::exchange(window_, nullptr);
    const bool sdlUp = std::exchange(sdlUp_, false);
    endOnInput_ = false;
    if (std::exchange(finerTimer_, false)) timeEndPeriod(1);
    if (stream) SDL_DestroyTexture(stream);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (sdlUp) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }
}

// Windows always has its desktop; --root is not offered there.
bool canStartWindow(const HostSettings& /*host*/, const BackendSettings* /*own*/, std::string& /*why*/) { return true; }

// The cast is unchecked: own must point to a WindowOptions and may not be null. Its settings are
// copied into the backend. On failure the half-opened backend is destroyed here, which closes it.
std::unique_ptr<Backend> openWindow(const HostSettings& /*host*/, const BackendSettings* own, int width, int height,
                                    std::string& why) {
    auto backend = std::make_unique<WindowBackend>(static_cast<const WindowOptions&>(*own).settings, width, height);
    if (!backend->open(why)) return nullptr;
    return backend;
}

}  // namespace

// A const at namespace scope is private to its source file by default; the extern declaration in
// window.h is what lets others link to this one.
const BackendType windowBackend = {
    "window",       "an SDL2 window, scaled, or the whole screen with --fullscreen",
    true,           false,
    canStartWindow, openWindow,
    &windowOptions,
};

}  // namespace demo3d::display
