// The indexed 16-colour screen that everything draws into: a Canvas with the
// texts drawn on it and a version, and the pure raster operations on it.
// Backends only ever read a Framebuffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/canvas.h"
#include "render/palette.h"
#include "render/raster.h"
#include "scene/pixels.h"

namespace demo3d::display {

using demo3d::Coord;
using demo3d::Pixel;

// A text drawn with outtextxy, kept so that hosts with real characters
// (a terminal) can show it as text. Position is the top-left pixel of its
// first character cell; each character is 8x8 pixels.
struct TextRun {
    Coord left = 0;
    Coord top = 0;
    std::uint8_t color = 0;
    std::string text;
};

class Framebuffer {
public:
    Framebuffer(int width, int height) : canvas_(width, height) {}

    // The picture alone.
    const Canvas& canvas() const { return canvas_; }
    int width() const { return canvas_.width(); }
    int height() const { return canvas_.height(); }

    std::uint8_t at(int x, int y) const { return canvas_.at(x, y); }
    const std::vector<std::uint8_t>& pixels() const { return canvas_.pixels(); }

    // Sets one pixel; positions off the screen are ignored.
    void set(Coord x, Coord y, std::uint8_t color) { version_ += canvas_.set(x, y, color); }

    // Sets each pixel in order, as set() one at a time would, its colour the
    // colour number in the low four bits of `color`.
    void set(const Pixel* pixels, int count) { version_ += canvas_.set(pixels, count); }

    // Every pixel to colour 0 and the text record emptied.
    void clear() {
        canvas_.clear();
        texts_.clear();
        ++version_;
    }

    const std::vector<TextRun>& texts() const { return texts_; }
    void addText(TextRun run) {
        texts_.push_back(std::move(run));
        ++version_;
    }

    // Grows whenever the picture or the texts change (a line drawn counts as a
    // change even where it matched): a cheap "anything new?".
    std::uint64_t version() const { return version_; }

private:
    friend void drawLine(Framebuffer& fb, Coord x1, Coord y1, Coord x2, Coord y2, std::uint8_t color);
    void touch() { ++version_; }

    Canvas canvas_;
    std::vector<TextRun> texts_;
    std::uint64_t version_ = 0;
};

// A solid one-pixel line, both ends included, clipped to the screen. The pixels
// set are those of the whole line, however far off the screen its ends lie, so
// the same call in colour 0 covers exactly what it drew. Inline: most lines are
// short, and a second call in the way is felt.
inline void drawLine(Framebuffer& fb, Coord x1, Coord y1, Coord x2, Coord y2, std::uint8_t color) {
    if (demo3d::drawLine(fb.canvas_.raster(), x1, y1, x2, y2, color)) fb.touch();
}

// The outline of a rectangle, corners included.
void drawRectangle(Framebuffer& fb, Coord left, Coord top, Coord right, Coord bottom, std::uint8_t color);

// 4-connected fill from (x, y) of every pixel reachable without crossing
// `border`. A seed off the screen or on the border colour fills nothing.
void floodFill(Framebuffer& fb, Coord x, Coord y, std::uint8_t border, std::uint8_t fill);

// Draws the set bits of `text` in the 8x8 font with its first cell's top-left at
// (left, top), clipped, and records it as a TextRun.
void drawText(Framebuffer& fb, Coord left, Coord top, const std::string& text, std::uint8_t color);

// The 16 standard colours as 0xRRGGBB, in colour-number order (render/palette.h),
// for the display's code to name as its own.
using demo3d::kPalette;

}  // namespace demo3d::display
