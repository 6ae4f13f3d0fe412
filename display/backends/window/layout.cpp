// The window's picture geometry.
#include "display/backends/window/layout.h"

#include <algorithm>

namespace demo3d::display {

Size shownShape(Size screen, bool squarePixels) {
    if (squarePixels || screen.w * 3 == screen.h * 4) return screen;
    // Any other shape came out on a 4:3 tube: the rows were stretched.
    return {screen.w, screen.w * 3 / 4};
}

int fitScale(Size shape, Size room) {
    if (shape.w <= 0 || shape.h <= 0) return 1;
    return std::max(1, std::min(room.w / shape.w, room.h / shape.h));
}

Rect letterbox(Size shape, Size output) {
    if (shape.w <= 0 || shape.h <= 0 || output.w <= 0 || output.h <= 0) return {};
    // Whichever side is tighter fixes the size; 64-bit so huge outputs cannot overflow.
    Rect r;
    if (std::int64_t{output.w} * shape.h <= std::int64_t{output.h} * shape.w) {
        r.w = output.w;
        r.h = static_cast<int>(std::int64_t{output.w} * shape.h / shape.w);
    } else {
        r.h = output.h;
        r.w = static_cast<int>(std::int64_t{output.h} * shape.w / shape.h);
    }
    r.x = (output.w - r.w) / 2;
    r.y = (output.h - r.h) / 2;
    return r;
}

Plan plan(Size screen, bool squarePixels, Size output) {
    Plan p;
    p.dest = letterbox(shownShape(screen, squarePixels), output);
    if (p.dest.w <= 0 || p.dest.h <= 0) return p;
    // Whole pixels as far as they go, so only the last fraction is blurred.
    p.nearest = std::max(1, std::min(p.dest.w / screen.w, p.dest.h / screen.h));
    p.smooth = p.dest.w != screen.w * p.nearest || p.dest.h != screen.h * p.nearest;
    return p;
}

Plan wholePixelPlan(Size screen, bool squarePixels, Size output) {
    Plan p = plan(screen, squarePixels, output);
    // Shrunk, or shown at 4:3 (`--ega`): there is no whole factor to keep.
    if (!p.smooth || !(shownShape(screen, squarePixels) == screen) || output.w < screen.w || output.h < screen.h)
        return p;
    p.dest = {(output.w - screen.w * p.nearest) / 2, (output.h - screen.h * p.nearest) / 2, screen.w * p.nearest,
              screen.h * p.nearest};
    p.smooth = false;
    return p;
}

std::array<std::uint32_t, 16> argbPalette() {
    std::array<std::uint32_t, 16> lut{};
    for (int i = 0; i < 16; ++i) lut[i] = 0xFF000000u | kPalette[i];
    return lut;
}

namespace {

// A fixed factor lets the compiler unroll the repeats.
template <int K>
void blowUp(const std::uint8_t* from, std::uint32_t* to, int n, const std::array<std::uint32_t, 16>& lut) {
    for (int i = 0; i < n; ++i, to += K) {
        const std::uint32_t c = lut[from[i] & 15];
        for (int r = 0; r < K; ++r) to[r] = c;
    }
}

}  // namespace

void blowUpRow(const std::uint8_t* from, std::uint32_t* to, int n, int k, const std::array<std::uint32_t, 16>& lut) {
    switch (k) {
        case 1:
            return blowUp<1>(from, to, n, lut);
        case 2:
            return blowUp<2>(from, to, n, lut);
        case 3:
            return blowUp<3>(from, to, n, lut);
        case 4:
            return blowUp<4>(from, to, n, lut);
        default:
            for (int i = 0; i < n; ++i, to += k) std::fill_n(to, k, lut[from[i] & 15]);
    }
}

}  // namespace demo3d::display
