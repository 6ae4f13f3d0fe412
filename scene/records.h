// The records of the scene: points in space, positions on the screen, the
// lines and objects of the wireframes, and the stars. Plain values: copying
// one copies all of it.
#pragma once

#include <cstdint>

#include "pixels.h"

namespace demo3d {

// A position in space: x to the right, y up, z towards the viewer.
struct point {
    float x;
    float y;
    float z;
};

// A pixel position, column from the left and row from the top; it may lie
// off the screen. Held wide: a position far off the screen stays far off,
// it never wraps.
struct screenpoint {
    Coord x;
    Coord y;
};

// One line of a wireframe: the numbers of its two end points in the object's
// P and SP, and where those ends were at the latest projection.
struct lineseg {
    std::int16_t pointref1;
    std::int16_t pointref2;
    screenpoint SP1;
    screenpoint SP2;
};

// One wireframe object. Entry 0 of every array is never used: points 1 to
// numpoints (at most 8), lines 1 to numlines (at most 12). Entries above
// those keep what an earlier object in the same record left, and nothing
// reads them. An all-zero obj is a valid empty object.
struct obj {
    point center;  // the turning axes pass through it
    std::int16_t numpoints;
    std::int16_t numlines;
    std::int16_t color;  // colour number its lines are drawn in
    point P[9];          // the points, in absolute space coordinates
    lineseg L[13];       // the lines, with their ends at the latest projection
    lineseg oldL[13];    // the lines as drawn before it: what erasing takes off
    screenpoint SP[9];   // the points at the latest projection
};

// One star: its screen position with the fraction, its colour, its step per
// move (enlarged at every move) and how many moves it has made.
struct starpoint {
    float x;
    float y;
    std::int16_t color;
    float movex;
    float movey;
    std::int16_t moved;
};

// What the projection sees by: the viewer (only eye.z is read), the scale
// (at a depth of dvp one unit is one pixel) and the pixel the viewer's axis
// lands on.
struct View {
    point eye;
    float dvp;
    Coord centerx;
    Coord centery;
};

}  // namespace demo3d
