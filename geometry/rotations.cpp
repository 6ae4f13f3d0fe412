// Each point is turned by finding its radius and angle in the plane of turning
// afresh and adding to the angle; no matrix is kept between calls.
#include "geometry/rotations.h"

#include <cmath>
#include <type_traits>

namespace demo3d {

namespace {

// `first` pairs with the cosine, `second` with the sine. All the angles are
// found before any is turned back into a position: no call then waits for the
// one before it, so the math library's work overlaps from point to point.
template <float point::*first, float point::*second>
void turn(obj& object, float rotate, double sign) {
    const double c1 = object.center.*first;
    const double c2 = object.center.*second;
    const double by = sign * double{rotate};
    const int n = object.numpoints;
    float radius[std::extent_v<decltype(obj::P)>];
    float angle[std::extent_v<decltype(obj::P)>];
    for (int i = 1; i <= n; ++i) {
        const point& p = object.P[i];
        const float u = static_cast<float>(double{p.*first} - c1);
        const float v = static_cast<float>(double{p.*second} - c2);
        radius[i] = static_cast<float>(std::sqrt(double{u} * u + double{v} * v));
        const float theta = static_cast<float>(std::atan2(double{v}, double{u}));
        angle[i] = static_cast<float>(double{theta} + by);
    }
    for (int i = 1; i <= n; ++i) {
        point& p = object.P[i];
        const double r = radius[i];
        p.*first = static_cast<float>(r * std::cos(double{angle[i]}) + c1);
        p.*second = static_cast<float>(r * std::sin(double{angle[i]}) + c2);
    }
}

}  // namespace

void rotateypos(obj& object, float rotate) { turn<&point::x, &point::z>(object, rotate, +1); }
void rotateyneg(obj& object, float rotate) { turn<&point::x, &point::z>(object, rotate, -1); }
void rotatezpos(obj& object, float rotate) { turn<&point::x, &point::y>(object, rotate, +1); }
void rotatezneg(obj& object, float rotate) { turn<&point::x, &point::y>(object, rotate, -1); }
void rotatexpos(obj& object, float rotate) { turn<&point::z, &point::y>(object, rotate, +1); }
void rotatexneg(obj& object, float rotate) { turn<&point::z, &point::y>(object, rotate, -1); }

}  // namespace demo3d
