// The records of the scene: points in space, positions on the screen, the
// lines and objects of the wireframes, and the stars.
#pragma once

#include <cstdint>

#include "scene/pixels.h"

namespace demo3d {

struct point {
    float x;
    float y;
    float z;
};

// Held wide: a position far off the screen stays far off, it never wraps.
struct screenpoint {
    Coord x;
    Coord y;
};

struct lineseg {
    std::int16_t pointref1;
    std::int16_t pointref2;
    screenpoint SP1;
    screenpoint SP2;
};

// Entry 0 of every array is never used: points 1..8, lines 1..12.
struct obj {
    point center;
    std::int16_t numpoints;
    std::int16_t numlines;
    std::int16_t color;
    point P[9];
    lineseg L[13];
    lineseg oldL[13];
    screenpoint SP[9];
};

struct starpoint {
    float x;
    float y;
    std::int16_t color;
    float movex;
    float movey;
    std::int16_t moved;
};

}  // namespace demo3d
