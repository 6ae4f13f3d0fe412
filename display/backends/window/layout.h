// Where the picture goes in the window: the integer scale, the shown shape and
// the letterbox. Pure arithmetic, so it is tested without a display.
#pragma once

#include <array>
#include <cstdint>

#include "display/framebuffer.h"

namespace demo3d::display {

struct Size {
    int w = 0;
    int h = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const Rect&) const = default;
};

// The screen's shape as its monitor showed it, in units of one screen column:
// 640x350 was shown at 4:3 like 640x480, unless pixels are to stay square.
Size shownShape(Size screen, bool squarePixels);

// The largest integer factor at which `shape` fits into `room`, at least 1.
int fitScale(Size shape, Size room);

// The picture of `shape` as large as it fits into `output`, centred, its
// shape kept: the bars around it stay black.
Rect letterbox(Size shape, Size output);

// How one present draws: the screen is blown up by `nearest` with whole
// pixels, and that picture stretched smoothly onto `dest` unless it already
// has dest's size.
struct Plan {
    Rect dest;
    int nearest = 1;
    bool smooth = false;
};
Plan plan(Size screen, bool squarePixels, Size output);

// As `plan`, but a square-pixel screen that the output can hold is only ever
// blown up by whole pixels, centred with black bars: for a size the
// compositor chose, where a last fraction stretched would smear every line.
Plan wholePixelPlan(Size screen, bool squarePixels, Size output);

// The 16 colour numbers as ARGB8888, opaque.
std::array<std::uint32_t, 16> argbPalette();

// One row of `n` colour numbers through `lut`, each pixel repeated `k` times.
void blowUpRow(const std::uint8_t* from, std::uint32_t* to, int n, int k, const std::array<std::uint32_t, 16>& lut);

}  // namespace demo3d::display
