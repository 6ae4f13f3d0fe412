#include "render/projection.h"

#include "scene/pixels.h"
#include "scene/state.h"

namespace demo3d {

namespace {

// A point in the viewer's plane has no projection: it is put far off the
// screen on the side of its offset.
Coord quotient(double offset, double depth) {
    if (depth == 0) return offset < 0 ? -kFarOff : kFarOff;
    return topixel(offset * double{scene.dvp} / depth);
}

}  // namespace

void calcobject(obj& object) {
    for (int k = 1; k <= object.numlines; ++k) object.oldL[k] = object.L[k];
    for (int i = 1; i <= object.numpoints; ++i) {
        const double depth = double{scene.eye.z} - double{object.P[i].z};
        object.SP[i].x = quotient(object.P[i].x, depth) + 320;
        object.SP[i].y = scene.halfy - quotient(object.P[i].y, depth);
    }
    for (int k = 1; k <= object.numlines; ++k) {
        object.L[k].SP1 = object.SP[object.L[k].pointref1];
        object.L[k].SP2 = object.SP[object.L[k].pointref2];
    }
}

}  // namespace demo3d
