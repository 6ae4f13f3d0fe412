#include "stars/starfield.h"

#include <cmath>

#include "scene/pixels.h"
#include "scene/random.h"
#include "scene/state.h"
#include "scene/surface.h"

namespace demo3d {

namespace {
const float acc = 1.05f;
}

void initstar(int starnum) {
    starpoint& s = scene.star[starnum];
    Surface& screen = surface();
    screen.putpixel(topixel(s.x), topixel(s.y), 0);
    s.x = static_cast<float>(70 + random(500));
    s.y = static_cast<float>(90 + random(300));
    s.color = static_cast<std::int16_t>(1 + random(14));
    screen.putpixel(topixel(s.x), topixel(s.y), s.color);
    const float xx = static_cast<float>(double{s.x} - 320);
    const float yy = static_cast<float>(double{s.y} - 240);
    // A star on the centre point has no direction; it gets angle 0.
    const double alpha = (xx == 0 && yy == 0) ? 0.0 : std::atan2(double{yy}, double{xx});
    const float speedfactor = static_cast<float>(random(10));
    s.movex = static_cast<float>(std::cos(alpha) * double{speedfactor} / 10);
    s.movey = static_cast<float>(std::sin(alpha) * double{speedfactor} / 10);
    s.moved = 0;
}

void movestars() {
    Surface& screen = surface();
    for (int i = 1; i <= kStars; ++i) {
        starpoint& s = scene.star[i];
        const Coord x1 = topixel(s.x);
        const Coord y1 = topixel(s.y);
        s.movex = static_cast<float>(double{s.movex} * double{acc});
        s.movey = static_cast<float>(double{s.movey} * double{acc});
        s.x = static_cast<float>(double{s.x} + double{s.movex});
        s.y = static_cast<float>(double{s.y} + double{s.movey});
        screen.putpixel(x1, y1, 0);
        screen.putpixel(topixel(s.x), topixel(s.y), s.color);
        s.moved = static_cast<std::int16_t>(s.moved + 1);
        if (s.moved > 500) initstar(i);
    }
}

}  // namespace demo3d
