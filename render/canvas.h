// A screen in memory for the routines to draw on: one colour number a pixel,
// lines drawn as the display draws them. With kPalette (render/palette.h) it
// gives the program's own picture. The display's screen is one too.
#pragma once

#include <cstdint>
#include <vector>

#include "../scene/pixels.h"
#include "../scene/surface.h"
#include "raster.h"

namespace demo3d {

class Canvas : public Surface {
public:
    // All colour 0; the drawing colour 15.
    Canvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // The colour number at (x, y), which must lie on the canvas.
    std::uint8_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    // Row after row.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // The pixels to draw on in place.
    Raster raster() { return {pixels_.data(), width_, height_}; }

    // Sets one pixel, positions off the canvas ignored; true when it changed.
    bool set(Coord x, Coord y, std::uint8_t color) {
        // One test for each side: a negative position is a huge unsigned one.
        if (static_cast<std::uint64_t>(x) >= static_cast<std::uint64_t>(width_) ||
            static_cast<std::uint64_t>(y) >= static_cast<std::uint64_t>(height_)) {
            return false;
        }
        std::uint8_t& p = pixels_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)];
        const bool changed = p != color;
        p = color;
        return changed;
    }
    // Sets each pixel in order, as set() one at a time would, its colour the
    // colour number in the low four bits of `color`; true when any changed.
    bool set(const Pixel* pixels, int count);
    // Every pixel to colour 0.
    void clear();

    // Colours are colour numbers: their low four bits.
    void setcolor(int color) override { color_ = static_cast<std::uint8_t>(color & 15); }
    void line(Coord x1, Coord y1, Coord x2, Coord y2) override;
    void putpixel(Coord x, Coord y, int color) override;
    int getmaxx() override { return width_ - 1; }
    int getmaxy() override { return height_ - 1; }

private:
    int width_;
    int height_;
    std::uint8_t color_ = 15;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace demo3d
