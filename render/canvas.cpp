#include "render/canvas.h"

#include "render/raster.h"

namespace demo3d {

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, 0) {}

void Canvas::line(Coord x1, Coord y1, Coord x2, Coord y2) {
    drawLine(Raster{pixels_.data(), width_, height_}, x1, y1, x2, y2, color_);
}

void Canvas::putpixel(Coord x, Coord y, int color) {
    // One test for each side: a negative position is a huge unsigned one.
    if (static_cast<std::uint64_t>(x) >= static_cast<std::uint64_t>(width_) ||
        static_cast<std::uint64_t>(y) >= static_cast<std::uint64_t>(height_)) {
        return;
    }
    pixels_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(color & 15);
}

}  // namespace demo3d
