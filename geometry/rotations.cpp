// Each point is turned by finding its radius and angle in the plane of turning
// afresh and adding to the angle; no matrix is kept between calls.
#include "geometry/rotations.h"

#include <cmath>

#include "scene/state.h"

namespace demo3d {

namespace {

// `first` pairs with the cosine, `second` with the sine.
template <float point::*first, float point::*second>
void turn(obj& object, double sign) {
    const double c1 = object.center.*first;
    const double c2 = object.center.*second;
    const double by = sign * double{scene.rotate};
    const int n = object.numpoints;
    for (int i = 1; i <= n; ++i) {
        point& p = object.P[i];
        const float u = static_cast<float>(double{p.*first} - c1);
        const float v = static_cast<float>(double{p.*second} - c2);
        const float r = static_cast<float>(std::sqrt(double{u} * u + double{v} * v));
        float theta = static_cast<float>(std::atan2(double{v}, double{u}));
        theta = static_cast<float>(double{theta} + by);
        p.*first = static_cast<float>(double{r} * std::cos(double{theta}) + c1);
        p.*second = static_cast<float>(double{r} * std::sin(double{theta}) + c2);
    }
}

}  // namespace

void rotateypos(obj& object) { turn<&point::x, &point::z>(object, +1); }
void rotateyneg(obj& object) { turn<&point::x, &point::z>(object, -1); }
void rotatezpos(obj& object) { turn<&point::x, &point::y>(object, +1); }
void rotatezneg(obj& object) { turn<&point::x, &point::y>(object, -1); }
void rotatexpos(obj& object) { turn<&point::z, &point::y>(object, +1); }
void rotatexneg(obj& object) { turn<&point::z, &point::y>(object, -1); }

}  // namespace demo3d
