#include "render/projection.h"

#include "scene/pixels.h"

namespace demo3d {

namespace {

// A point in the viewer's plane has no projection: it is put far off the
// screen on the side of its offset.
Coord quotient(double offset, double dvp, double depth) {
    if (depth == 0) return offset < 0 ? -kFarOff : kFarOff;
    return topixel(offset * dvp / depth);
}

}  // namespace

void calcobject(obj& object, const View& view) {
    const double eyez = view.eye.z;
    const double dvp = view.dvp;
    for (int k = 1; k <= object.numlines; ++k) object.oldL[k] = object.L[k];
    for (int i = 1; i <= object.numpoints; ++i) {
        const double depth = eyez - double{object.P[i].z};
        object.SP[i].x = quotient(object.P[i].x, dvp, depth) + view.centerx;
        object.SP[i].y = view.centery - quotient(object.P[i].y, dvp, depth);
    }
    for (int k = 1; k <= object.numlines; ++k) {
        object.L[k].SP1 = object.SP[object.L[k].pointref1];
        object.L[k].SP2 = object.SP[object.L[k].pointref2];
    }
}

}  // namespace demo3d
