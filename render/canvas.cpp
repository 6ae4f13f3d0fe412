/*
 * Draws into one byte a pixel: lines go through drawLine on a raster over the same bytes, single
 * pixels and batches are checked against the edges here.
 */
#include "render/canvas.h"

#include <algorithm>

#include "render/raster.h"

namespace demo3d {

// The cast comes first so that the product is taken in std::size_t, not int.
Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, 0) {}

void Canvas::line(Coord x1, Coord y1, Coord x2, Coord y2) { drawLine(raster(), x1, y1, x2, y2, color_); }

void Canvas::putpixel(Coord x, Coord y, int color) { set(x, y, static_cast<std::uint8_t>(color & 15)); }

bool Canvas::set(const Pixel* pixels, int count) {
    std::uint8_t* const screen = pixels_.data();
    const auto width = static_cast<std::uint64_t>(width_), height = static_cast<std::uint64_t>(height_);
    // Whether a pixel changes waits on a load that often misses the cache;
    // nothing branches on it.
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        const Pixel& p = pixels[i];
        if (static_cast<std::uint64_t>(p.x) >= width || static_cast<std::uint64_t>(p.y) >= height) continue;
        std::uint8_t& at = screen[static_cast<std::uint64_t>(p.y) * width + static_cast<std::uint64_t>(p.x)];
        const auto color = static_cast<std::uint8_t>(p.color & 15);
        // Compared before the store, against what earlier pixels of the batch left: on a 0,
        // colours 3 then 0 at one place return true though the picture ends as it began.
        changed |= at != color;
        at = color;
    }
    return changed;
}

void Canvas::clear() { std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0}); }

}  // namespace demo3d
