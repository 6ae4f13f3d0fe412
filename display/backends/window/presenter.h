// What the window shows of the screen, on every platform: the screen is
// compared with what the window shows, and only the changed rectangles are
// scaled (our own scaler, into the window's surface) and sent, the whole
// window only when it lost its picture (exposed, resized). Where the platform
// has no such surface (Wayland), or the user chose a renderer, a streaming
// texture gets the changed rectangles and the renderer scales it.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/backends/window/layout.h"
#include "display/backends/window/scaler.h"

namespace demo3d::display {

// Where the platform shows pixels SDL has no surface for (an X visual of 8
// or 30 bits): the presenter draws ARGB8888 and hands over what changed.
class PixelSink {
public:
    virtual ~PixelSink() = default;
    // The window's size in pixels now; false while it has none.
    virtual bool size(Size& out) = 0;
    // Shows rectangles `rects` of `pixels` (the whole window, `pitch` bytes a
    // row), of which only `drawn` changed since the last send.
    virtual void send(const std::uint32_t* pixels, int pitch, const std::vector<SDL_Rect>& drawn,
                      const std::vector<SDL_Rect>& rects) = 0;
};

class Presenter {
public:
    Presenter(Size screen, bool squarePixels);
    ~Presenter() { release(false); }
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Draws into `window` from now on: into its own surface where `useSurface`
    // and SDL gives one, else through a renderer of its own. False with `why`
    // where it can do neither.
    bool attach(SDL_Window* window, bool useSurface, std::string& why);
    // Draws through `sink` instead (kept by the caller, alive until release).
    void attach(SDL_Window* window, PixelSink* sink) {
        window_ = window;
        sink_ = sink;
        useSurface_ = true;
    }
    bool attached() const { return window_ != nullptr; }

    // Draws the whole window as it stands: black before the first present.
    void show() { draw({}); }
    // The window shows `pixels` (the screen's colour numbers) after this.
    void present(const std::vector<std::uint8_t>& pixels);
    // Nobody sees the window (minimised, unmapped): nothing is drawn, and what
    // it shows again once seen is the newest screen.
    void setHidden(bool hidden);
    bool hidden() const { return hidden_; }
    // The window lost its picture: all of it is drawn again at the next draw.
    void lostPicture() { redraw_ = true; }
    // The renderer's textures are gone (SDL_RENDER_DEVICE_RESET).
    void lostTextures();
    // Draws again what the window lost, if anything.
    void catchUp() {
        if (redraw_) draw({});
    }

    // Lets go of the window. Its SDL objects are destroyed only where
    // `destroy`: on a display that is gone that would be one more error.
    void release(bool destroy);

    // Bytes of window pixels handed to the platform (surface rectangles sent,
    // texture rectangles uploaded), and the presents that changed anything.
    std::uint64_t bytesSent() const { return bytesSent_; }
    std::uint64_t frames() const { return frames_; }

private:
    void draw(const std::vector<Rect>& changed);
    void drawSurface(const std::vector<Rect>& changed, bool whole);
    void drawTexture(const std::vector<Rect>& changed);
    bool makeTexture(int nearest);

    Size screen_;
    bool squarePixels_;
    std::array<std::uint32_t, 16> argb_;
    SDL_Window* window_ = nullptr;
    // What the window shows, as colour numbers; valid once something was shown.
    std::vector<std::uint8_t> shown_;
    bool shownValid_ = false;
    // The whole window is drawn again at the next chance (exposed, resized).
    bool redraw_ = false;
    bool hidden_ = false;

    // The window's surface, where SDL has one of its own (X11, Windows), or
    // the platform's sink.
    bool useSurface_ = false;
    PixelSink* sink_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    Size output_;
    // The surface holds the whole picture: an exposure only sends it again.
    bool surfaceHolds_ = false;
    Scaler scaler_;
    std::array<std::uint32_t, 16> lut_{};
    // Drawn here first where the window's pixels are not 32 bits of 8-bit channels.
    SDL_Surface* staging_ = nullptr;
    std::vector<Rect> drawn_;
    std::vector<SDL_Rect> sent_, changed_;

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

    std::uint64_t bytesSent_ = 0;
    std::uint64_t frames_ = 0;
};

}  // namespace demo3d::display
