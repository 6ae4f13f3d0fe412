// How a framebuffer becomes terminal output at a given terminal size: with our
// own quadrant or braille symbols, our own sixels, or the kitty protocol.
#pragma once

#include <memory>
#include <string>

#include "display/backends/terminal/encode.h"
#include "display/backends/terminal/sixel.h"
#include "display/framebuffer.h"

namespace demo3d::display::term {

struct TermSize {
    int cols = 80, rows = 24;
    int cellWidth = 0, cellHeight = 0;  // pixels, 0 when the terminal does not say
    double cellAspect() const { return cellWidth > 0 && cellHeight > 0 ? double(cellHeight) / cellWidth : 2.0; }
    bool operator==(const TermSize&) const = default;
};

class Painter {
public:
    virtual ~Painter() = default;
    // Appends what shows `fb` at `size`, sending only what changed since the
    // last paint unless invalidate() was called or the size changed. `page`:
    // it is a page (title, closing), whose frame and rules become lines.
    virtual void paint(const Framebuffer& fb, const TermSize& size, std::string& out, bool page) = 0;
    virtual void invalidate() = 0;
    // As paint, in about `budget` bytes at most: what does not fit is sent by
    // the next calls. True once the terminal has been sent all of `fb`. A
    // painter that cannot split what it sends sends it all.
    virtual bool paintSome(const Framebuffer& fb, const TermSize& size, std::size_t /*budget*/, std::string& out,
                           bool page) {
        paint(fb, size, out, page);
        return true;
    }
};

// Quadrants and braille where `glyphs` has them; ASCII that looks like the
// dots where it has not.
std::unique_ptr<Painter> makeSymbolPainter(ColorDepth depth, Glyphs glyphs = Glyphs::unicode);
std::unique_ptr<Painter> makeBraillePainter(ColorDepth depth, Glyphs glyphs = Glyphs::unicode);
// The picture no larger than `limits`, and never on the last row.
std::unique_ptr<Painter> makeSixelPainter(ColorDepth depth, SixelLimits limits = {});
std::unique_ptr<Painter> makeKittyPainter(ColorDepth depth);

// Kitty graphics commands that transmit and show an RGB image of w x h pixels
// over cols x rows cells at the cursor, zlib-compressed and cut into chunks.
void encodeKittyImage(const std::uint8_t* rgb, int w, int h, int cols, int rows, std::string& out);

}  // namespace demo3d::display::term
