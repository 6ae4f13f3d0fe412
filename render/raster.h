// Lines on an indexed raster: one colour number a pixel, row after row. The
// display's screen and Canvas both draw their lines with it.
#pragma once

#include <cstdint>

#include "../scene/pixels.h"

namespace demo3d {

// width x height pixels from `pixels`, row after row.
struct Raster {
    std::uint8_t* pixels;
    int width;
    int height;
};

// A solid one-pixel line, both ends included, clipped to the raster. The
// pixels set are those of the whole line, however far off its ends lie, so the
// same call in colour 0 covers exactly what it drew. True when any of it lies
// on the raster.
bool drawLine(const Raster& raster, Coord x1, Coord y1, Coord x2, Coord y2, std::uint8_t color);

}  // namespace demo3d
