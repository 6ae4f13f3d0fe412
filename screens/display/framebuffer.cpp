// Raster operations on the indexed screen. Lines are computed in wide
// arithmetic so that clipping never changes which pixels a line sets.
#include "screens/display/framebuffer.h"

#include <algorithm>
#include <utility>

#include "screens/display/font.h"

namespace demo3d::display {

const std::uint32_t kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

Framebuffer::Framebuffer(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, 0) {}

void Framebuffer::clear() {
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
    texts_.clear();
    ++version_;
}

namespace {

using Wide = __int128;

// Floor division for a positive divisor.
Wide floorDiv(Wide a, Wide b) {
    Wide q = a / b;
    if ((a % b != 0) && (a < 0)) --q;
    return q;
}

Wide ceilDiv(Wide a, Wide b) { return -floorDiv(-a, b); }

}  // namespace

// The pixel at step t (0..n along the major axis) is
//   major0 + smajor * t,  minor0 + sminor * floor((2 t |dminor| + n) / 2n),
// so every pixel depends only on the line's ends and t, never on where
// drawing started. Only the steps whose major coordinate is on the screen are
// visited, with an error term started exactly at the first of them.
void drawLine(Framebuffer& fb, Coord x1, Coord y1, Coord x2, Coord y2, std::uint8_t color) {
    // Far enough for any position the program makes, near enough that the
    // products below fit in 128 bits.
    constexpr Coord kLimit = Coord{1} << 60;
    x1 = std::clamp(x1, -kLimit, kLimit);
    y1 = std::clamp(y1, -kLimit, kLimit);
    x2 = std::clamp(x2, -kLimit, kLimit);
    y2 = std::clamp(y2, -kLimit, kLimit);
    const bool xMajor = (x2 > x1 ? x2 - x1 : x1 - x2) >= (y2 > y1 ? y2 - y1 : y1 - y2);
    const Coord ma0 = xMajor ? x1 : y1;
    const Coord ma1 = xMajor ? x2 : y2;
    const Coord mi0 = xMajor ? y1 : x1;
    const Coord mi1 = xMajor ? y2 : x2;
    const Coord majorLimit = xMajor ? fb.width() - 1 : fb.height() - 1;
    const Coord minorLimit = xMajor ? fb.height() - 1 : fb.width() - 1;

    const Wide n = ma1 >= ma0 ? Wide(ma1) - ma0 : Wide(ma0) - ma1;
    const Wide dm = mi1 >= mi0 ? Wide(mi1) - mi0 : Wide(mi0) - mi1;
    const int sMajor = ma1 >= ma0 ? 1 : -1;
    const int sMinor = mi1 >= mi0 ? 1 : -1;

    auto plot = [&](Wide major, Wide minor) {
        if (minor < 0 || minor > minorLimit) return;
        if (xMajor) {
            fb.set(static_cast<Coord>(major), static_cast<Coord>(minor), color);
        } else {
            fb.set(static_cast<Coord>(minor), static_cast<Coord>(major), color);
        }
    };

    if (n == 0) {
        if (ma0 >= 0 && ma0 <= majorLimit) plot(ma0, mi0);
        return;
    }

    // Steps t with the major coordinate inside 0..majorLimit.
    Wide tLo = 0, tHi = n;
    if (sMajor > 0) {
        tLo = std::max(tLo, Wide(0) - ma0);
        tHi = std::min(tHi, Wide(majorLimit) - ma0);
    } else {
        tLo = std::max(tLo, Wide(ma0) - majorLimit);
        tHi = std::min(tHi, Wide(ma0));
    }
    if (tLo > tHi) return;

    // Narrow further to the steps whose minor coordinate can be on the screen:
    // offset k = floor((2 t dm + n) / 2n) must lie in the range that puts
    // minor0 + sMinor k inside 0..minorLimit.
    if (dm > 0) {
        Wide kLo, kHi;
        if (sMinor > 0) {
            kLo = Wide(0) - mi0;
            kHi = Wide(minorLimit) - mi0;
        } else {
            kLo = Wide(mi0) - minorLimit;
            kHi = Wide(mi0);
        }
        if (kHi < 0 || kLo > dm) return;
        kLo = std::max(kLo, Wide(0));
        kHi = std::min(kHi, dm);
        // k(t) >= kLo  <=>  2 t dm + n >= 2n kLo  <=>  t >= ceil((2n kLo - n) / 2 dm)
        // k(t) <= kHi  <=>  2 t dm + n < 2n (kHi + 1)  <=>  t <= floor((2n (kHi+1) - n - 1) / 2 dm)
        tLo = std::max(tLo, ceilDiv(2 * n * kLo - n, 2 * dm));
        tHi = std::min(tHi, floorDiv(2 * n * (kHi + 1) - n - 1, 2 * dm));
        if (tLo > tHi) return;
    } else if (mi0 < 0 || mi0 > minorLimit) {
        return;
    }

    // err = (2 t dm + n) mod 2n, k = floor((2 t dm + n) / 2n)
    const Wide twoN = 2 * n;
    const Wide start = 2 * tLo * dm + n;
    Wide k = start / twoN;
    Wide err = start % twoN;
    const Wide stepK = (2 * dm) / twoN;
    const Wide stepErr = (2 * dm) % twoN;
    for (Wide t = tLo; t <= tHi; ++t) {
        plot(Wide(ma0) + sMajor * t, Wide(mi0) + sMinor * k);
        k += stepK;
        err += stepErr;
        if (err >= twoN) {
            err -= twoN;
            ++k;
        }
    }
}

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
    auto open = [&](int px, int py) {
        return !seen[static_cast<std::size_t>(py) * w + px] && fb.at(px, py) != border;
    };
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
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t* rows = glyph(static_cast<unsigned char>(text[i]));
        const Coord cellLeft = left + 8 * static_cast<Coord>(i);
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                if (rows[row] & (0x80 >> col)) fb.set(cellLeft + col, top + row, color);
            }
        }
    }
    fb.addText(TextRun{left, top, color, text});
}

}  // namespace demo3d::display
