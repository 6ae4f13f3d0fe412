// Raster operations on the indexed screen; lines are the routines' own
// (render/raster.h).
#include "display/framebuffer.h"

#include <algorithm>
#include <utility>

#include "display/font.h"

namespace demo3d::display {

void drawRectangle(Framebuffer& fb, Coord left, Coord top, Coord right, Coord bottom, std::uint8_t color) {
    drawLine(fb, left, top, right, top, color);
    drawLine(fb, right, top, right, bottom, color);
    drawLine(fb, right, bottom, left, bottom, color);
    drawLine(fb, left, bottom, left, top, color);
}

void floodFill(Framebuffer& fb, Coord x, Coord y, std::uint8_t border, std::uint8_t fill) {
    const int w = fb.width();
    const int h = fb.height();
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    if (fb.at(static_cast<int>(x), static_cast<int>(y)) == border) return;

    // A visited mask, since the fill colour may already stand inside the area.
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(w) * h, 0);
    std::vector<std::pair<int, int>> todo;
    todo.emplace_back(static_cast<int>(x), static_cast<int>(y));
    auto open = [&](int px, int py) { return !seen[static_cast<std::size_t>(py) * w + px] && fb.at(px, py) != border; };
    while (!todo.empty()) {
        auto [sx, sy] = todo.back();
        todo.pop_back();
        if (!open(sx, sy)) continue;
        int l = sx;
        while (l > 0 && open(l - 1, sy)) --l;
        int r = sx;
        while (r < w - 1 && open(r + 1, sy)) ++r;
        for (int px = l; px <= r; ++px) {
            seen[static_cast<std::size_t>(sy) * w + px] = 1;
            fb.set(px, sy, fill);
        }
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= h) continue;
            bool inRun = false;
            for (int px = l; px <= r; ++px) {
                bool o = open(px, ny);
                if (o && !inRun) todo.emplace_back(px, ny);
                inRun = o;
            }
        }
    }
}

void drawText(Framebuffer& fb, Coord left, Coord top, const std::string& text, std::uint8_t color) {
    // Beyond the far-off bound a text is as far off the screen within it, and
    // there the sums for its cells cannot overflow.
    const Coord x = std::clamp(left, -kFarOff, kFarOff), y = std::clamp(top, -kFarOff, kFarOff);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t* rows = glyph(static_cast<unsigned char>(text[i]));
        const Coord cellLeft = x + 8 * static_cast<Coord>(i);
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                if (rows[row] & (0x80 >> col)) fb.set(cellLeft + col, y + row, color);
            }
        }
    }
    fb.addText(TextRun{left, top, color, text});
}

}  // namespace demo3d::display
