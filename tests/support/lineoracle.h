// The pixels of a line straight from its definition, for checking drawLine
// against: no clipping, no stepping, just the formula at every step.
#pragma once

#include <utility>
#include <vector>

#include "scene/pixels.h"

namespace demo3d::testing {

// The pixels of the line from (x1, y1) to (x2, y2) that lie on a width x
// height raster: at step t along the major axis the minor offset is
// floor((2 t dm + n) / 2n), in 128 bits however far the ends.
std::vector<std::pair<int, int>> definedPixels(Coord x1, Coord y1, Coord x2, Coord y2, int width, int height);

}  // namespace demo3d::testing
