// The window's pixels sent as X images where SDL has no surface for the
// window's visual (8-bit colour cells, 30-bit 10-10-10, 15 and 16 bits): the
// pixels the presenter drew turned into the visual's pixel values once, and
// the changed rectangles sent, through shared memory where the server offers it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <array>
#include <cstdint>
#include <vector>

#include "display/backends/window/presenter.h"
#include "display/backends/window/xlib.h"

namespace demo3d::display::x11 {

class ImageSink : public PixelSink {
public:
    ImageSink(const Xlib& x, Display* display, Window window, SDL_Window* sdlWindow);
    ~ImageSink() override;
    ImageSink(const ImageSink&) = delete;
    ImageSink& operator=(const ImageSink&) = delete;
    // Whether it can draw into the window's visual.
    bool usable() const { return gc_ != nullptr; }
    // Lets go without asking the server anything (it is gone, or the process ends).
    void abandon() { gc_ = nullptr; }

    bool size(Size& out) override;
    void send(const std::uint32_t* pixels, int pitch, const std::vector<SDL_Rect>& drawn,
              const std::vector<SDL_Rect>& rects) override;

private:
    // MIT-SHM, from the libXext SDL loaded.
    struct Shm {
        Bool (*query)(Display*) = nullptr;
        XImage* (*createImage)(Display*, Visual*, unsigned, int, char*, XShmSegmentInfo*, unsigned, unsigned) = nullptr;
        Bool (*attach)(Display*, XShmSegmentInfo*) = nullptr;
        Bool (*detach)(Display*, XShmSegmentInfo*) = nullptr;
        Bool (*putImage)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool) = nullptr;
        void* library = nullptr;
        bool usable = false;
        XShmSegmentInfo segment{};
        bool attached = false;
    };
    // An image of the window's size, in shared memory where it can be; false without one.
    bool makeImage(Size size);
    bool makeSharedImage(Size size);
    void dropImage(bool askServer);
    // Rectangle r of `pixels` into the image, in the visual's pixels.
    void convert(const std::uint32_t* pixels, int pitch, const SDL_Rect& r);
    // A row's pixels [x0, x1) into the image's row `to`, each through `convert`.
    template <typename Convert>
    void convertRow(const std::uint32_t* row, char* to, int x0, int x1, int y, Convert convert);
    // Colour cells: the nearest of the 16.
    unsigned long cellOf(std::uint32_t argb);

    const Xlib& x_;
    Display* display_;
    Window window_;
    SDL_Window* sdlWindow_;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    std::vector<char> data_;
    Shm shm_;
    // The image's bytes in this machine's order.
    bool native_ = false;
    // TrueColor: each channel's byte turned into its bits in place.
    bool trueColour_ = false;
    std::array<std::array<unsigned long, 256>, 3> channel_{};
    // Colour cells: the 16 colours' pixel values.
    std::array<unsigned long, 16> cells_{};
    // Colours turned into cells, by a hash of the colour: the 16 and the
    // few blends of them at the picture's stretched edges. Opaque colours
    // only, so an empty slot (0) is never one of them.
    std::array<std::uint32_t, 256> cellKeys_{};
    std::array<unsigned long, 256> cellValues_{};
};

}  // namespace demo3d::display::x11
