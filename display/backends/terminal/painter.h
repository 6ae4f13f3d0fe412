// How a framebuffer becomes terminal output at a given terminal size: with our
// own quadrant or braille symbols, our own sixels, or the kitty protocol
// (kitty.h).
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
    // False once a page's texts found no room in the picture: nothing was
    // sent for it, and a painter whose texts fit should take over.
    virtual bool textsFit() const { return true; }
    // Appends what takes the painter's own things off the terminal on the way out.
    virtual void leave(std::string& /*out*/) {}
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
// The picture no larger than `limits`, and never on the last two rows.
std::unique_ptr<Painter> makeSixelPainter(ColorDepth depth, SixelLimits limits = {});

}  // namespace demo3d::display::term
