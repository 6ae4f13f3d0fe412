#include "geometry/translations.h"

#include "scene/state.h"

namespace demo3d {

namespace {

float shifted(float value, double by) { return static_cast<float>(double{value} + by); }

void shift(obj& object, float point::*axis, double by) {
    for (int i = 1; i <= object.numpoints; ++i) object.P[i].*axis = shifted(object.P[i].*axis, by);
    object.center.*axis = shifted(object.center.*axis, by);
}

}  // namespace

void moveup(obj& object) { shift(object, &point::y, double{scene.move}); }
void movedown(obj& object) { shift(object, &point::y, -double{scene.move}); }
void moveleft(obj& object) { shift(object, &point::x, -double{scene.move}); }
void moveright(obj& object) { shift(object, &point::x, double{scene.move}); }
void moveforward(obj& object) { shift(object, &point::z, double{scene.move}); }
void movebackward(obj& object) { shift(object, &point::z, -double{scene.move}); }

}  // namespace demo3d
