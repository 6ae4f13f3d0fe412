#include "geometry/translations.h"

#include "scene/state.h"

namespace demo3d {

namespace {

float shifted(float value, double by) { return static_cast<float>(double{value} + by); }

obj shift(obj object, float point::*axis, double by) {
    for (int i = 1; i <= object.numpoints; ++i) object.P[i].*axis = shifted(object.P[i].*axis, by);
    object.center.*axis = shifted(object.center.*axis, by);
    return object;
}

}  // namespace

obj moveup(obj object) { return shift(object, &point::y, double{scene.move}); }
obj movedown(obj object) { return shift(object, &point::y, -double{scene.move}); }
obj moveleft(obj object) { return shift(object, &point::x, -double{scene.move}); }
obj moveright(obj object) { return shift(object, &point::x, double{scene.move}); }
obj moveforward(obj object) { return shift(object, &point::z, double{scene.move}); }
obj movebackward(obj object) { return shift(object, &point::z, -double{scene.move}); }

}  // namespace demo3d
