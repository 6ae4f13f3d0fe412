// Screen coordinates, and turning a computed position into one: truncated
// toward zero, and held within a far-off bound so that no value wraps.
#pragma once

#include <cmath>
#include <cstdint>

namespace demo3d {

// Wide, so that a position far off the screen stays far off.
using Coord = std::int64_t;

// Beyond every screen, with room to spare for the additions made to it.
constexpr Coord kFarOff = Coord{1} << 40;

// One pixel to put: where, and its colour.
struct Pixel {
    Coord x;
    Coord y;
    int color;
};

inline Coord topixel(double value) {
    // One comparison for every value in range; NaN fails it too.
    if (value > -static_cast<double>(kFarOff) && value < static_cast<double>(kFarOff)) {
        return static_cast<Coord>(value);
    }
    if (std::isnan(value)) return kFarOff;
    return value > 0 ? kFarOff : -kFarOff;
}

}  // namespace demo3d
