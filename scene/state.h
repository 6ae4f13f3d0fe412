// The scene state: zero to begin with, given its start values by initvars
// once graphics is up. A program holds one; nothing here keeps one of its own.
#pragma once

#include <array>
#include <cstdint>

#include "records.h"
#include "surface.h"

namespace demo3d {

// How many objects fly, and the slots of `object` they fly in (slot 0 is never
// used). Raising kFlyingObjects past the slots fails to compile.
constexpr int kObjectSlots = 29;
constexpr int kFlyingObjects = 19;
static_assert(kFlyingObjects >= 1 && kFlyingObjects <= kObjectSlots, "the objects must fit their slots");

// Stars 1 to kStars; entry 0 is never used.
constexpr int kStars = 200;
using Stars = std::array<starpoint, kStars + 1>;

// All zero when value-initialised: `Scene scene{}`, or `scene = Scene{}` again.
struct Scene {
    point eye;  // only eye.z is read
    obj object[kObjectSlots + 1];
    std::int16_t numobjects;          // slots 1 to numobjects are in use
    float rotate1[kObjectSlots + 1];  // each slot's spin rate, a whole number 0 to 14
    float rotate;                     // the angle a rotation turns by
    float move;                       // the distance a translation moves by
    float dvp;                        // the projection's scale
    Stars star;
    std::int16_t run;  // 1 while the animation goes on
    std::int16_t maxx;
    std::int16_t maxy;
    std::int16_t halfy;  // the projection centre's row
};

// The start values: run 1, numobjects kFlyingObjects, eye at z 601, dvp 400,
// move 3, and the size of `screen`, with halfy half its last row. Objects,
// spin rates and stars are left as they are.
void initvars(Scene& scene, Surface& screen);

// What the projection reads of the scene: eye, dvp and the centre (320, halfy).
View view(const Scene& scene);

}  // namespace demo3d
