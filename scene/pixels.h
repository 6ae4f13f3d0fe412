// Turning a computed position into a pixel coordinate: truncated toward zero,
// and held within a far-off bound so that no value wraps or overflows.
#pragma once

#include <cmath>

#include "screens/display/framebuffer.h"

namespace demo3d {

// Beyond every screen, with room to spare for the additions made to it.
constexpr display::Coord kFarOff = display::Coord{1} << 40;

inline display::Coord topixel(double value) {
    if (std::isnan(value)) return kFarOff;
    if (value >= static_cast<double>(kFarOff)) return kFarOff;
    if (value <= -static_cast<double>(kFarOff)) return -kFarOff;
    return static_cast<display::Coord>(value);
}

}  // namespace demo3d
