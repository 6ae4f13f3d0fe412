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

inline Coord topixel(double value) {
    if (std::isnan(value)) return kFarOff;
    if (value >= static_cast<double>(kFarOff)) return kFarOff;
    if (value <= -static_cast<double>(kFarOff)) return -kFarOff;
    return static_cast<Coord>(value);
}

}  // namespace demo3d
