// Each point is turned by finding its radius and angle in the plane of turning
// afresh and adding to the angle; no matrix is kept between calls.
#include "geometry/rotations.h"

#include <cmath>

#include "scene/state.h"

namespace demo3d {

namespace {

// `first` pairs with the cosine, `second` with the sine.
obj turn(obj object, float point::*first, float point::*second, double sign) {
    const double c1 = object.center.*first;
    const double c2 = object.center.*second;
    for (int i = 1; i <= object.numpoints; ++i) {
        point& p = object.P[i];
        const float u = static_cast<float>(double{p.*first} - c1);
        const float v = static_cast<float>(double{p.*second} - c2);
        const float r = static_cast<float>(std::sqrt(double{u} * u + double{v} * v));
        float theta = static_cast<float>(std::atan2(double{v}, double{u}));
        theta = static_cast<float>(double{theta} + sign * double{scene.rotate});
        p.*first = static_cast<float>(double{r} * std::cos(double{theta}) + c1);
        p.*second = static_cast<float>(double{r} * std::sin(double{theta}) + c2);
    }
    return object;
}

}  // namespace

obj rotateypos(obj object) { return turn(object, &point::x, &point::z, +1); }
obj rotateyneg(obj object) { return turn(object, &point::x, &point::z, -1); }
obj rotatezpos(obj object) { return turn(object, &point::x, &point::y, +1); }
obj rotatezneg(obj object) { return turn(object, &point::x, &point::y, -1); }
obj rotatexpos(obj object) { return turn(object, &point::z, &point::y, +1); }
obj rotatexneg(obj object) { return turn(object, &point::z, &point::y, -1); }

}  // namespace demo3d
