// The scene state: one instance, zero at program start, given its start
// values by initvars once graphics is up.
#pragma once

#include <cstdint>

#include "scene/records.h"

namespace demo3d {

// How many objects fly, and the slots of `object` they fly in (slot 0 is never
// used). Raising kFlyingObjects past the slots fails to compile.
constexpr int kObjectSlots = 29;
constexpr int kFlyingObjects = 19;
static_assert(kFlyingObjects >= 1 && kFlyingObjects <= kObjectSlots, "the objects must fit their slots");

// Stars 1 to kStars; entry 0 is never used.
constexpr int kStars = 200;

struct Scene {
    point eye;                        // only eye.z is read
    obj object[kObjectSlots + 1];
    std::int16_t numobjects;          // slots 1 to numobjects are in use
    float rotate1[kObjectSlots + 1];  // each slot's spin rate, a whole number 0 to 14
    float rotate;                     // the angle a rotation turns by
    float move;                       // the distance a translation moves by
    float dvp;                        // the projection's scale
    starpoint star[kStars + 1];
    std::int16_t run;                 // 1 while the animation goes on
    std::int16_t maxx;
    std::int16_t maxy;
    std::int16_t halfy;               // the projection centre's row
};

// The one scene. All zero at program start; `scene = Scene{}` makes it so again.
extern Scene scene;

// The start values: run 1, numobjects kFlyingObjects, eye at z 601, dvp 400,
// move 3, and the screen size from the surface drawn on (drawon), with halfy
// half its last row. Objects, spin rates and stars are left as they are.
void initvars();

}  // namespace demo3d
