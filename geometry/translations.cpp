/*
 * Moves an object by adding one signed amount to a single coordinate throughout; the public
 * functions only pick the axis and the sign.
 */
#include "geometry/translations.h"

namespace demo3d {

namespace {

float shifted(float value, double by) { return static_cast<float>(double{value} + by); }

// The centre must move with the points: the rotations measure radius and angle from it, so one
// left behind would make the object swing around its old place.
void shift(obj& object, float point::*axis, double by) {
    for (int i = 1; i <= object.numpoints; ++i) object.P[i].*axis = shifted(object.P[i].*axis, by);
    object.center.*axis = shifted(object.center.*axis, by);
}

}  // namespace

void moveup(obj& object, float move) { shift(object, &point::y, double{move}); }
void movedown(obj& object, float move) { shift(object, &point::y, -double{move}); }
void moveleft(obj& object, float move) { shift(object, &point::x, -double{move}); }
void moveright(obj& object, float move) { shift(object, &point::x, double{move}); }
void moveforward(obj& object, float move) { shift(object, &point::z, double{move}); }
void movebackward(obj& object, float move) { shift(object, &point::z, -double{move}); }

}  // namespace demo3d
