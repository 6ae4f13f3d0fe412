#include "scene/state.h"

namespace demo3d {

void initvars(Scene& scene, Surface& screen) {
    scene.run = 1;
    scene.numobjects = kFlyingObjects;
    scene.eye.x = 0;
    scene.eye.y = 0;
    scene.eye.z = 601;
    scene.dvp = 400;
    scene.move = 3;
    scene.maxx = static_cast<std::int16_t>(screen.getmaxx());
    scene.maxy = static_cast<std::int16_t>(screen.getmaxy());
    scene.halfy = static_cast<std::int16_t>(scene.maxy / 2);
}

// 320 is fixed, not half the width: the picture's centre is a column right of the screen's.
View view(const Scene& scene) { return View{scene.eye, scene.dvp, 320, scene.halfy}; }

}  // namespace demo3d
