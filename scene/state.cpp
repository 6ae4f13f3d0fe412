#include "scene/state.h"

#include "scene/surface.h"

namespace demo3d {

Scene scene;

void initvars() {
    scene.run = 1;
    scene.numobjects = kFlyingObjects;
    scene.eye.x = 0;
    scene.eye.y = 0;
    scene.eye.z = 601;
    scene.dvp = 400;
    scene.move = 3;
    scene.maxx = static_cast<std::int16_t>(surface().getmaxx());
    scene.maxy = static_cast<std::int16_t>(surface().getmaxy());
    scene.halfy = static_cast<std::int16_t>(scene.maxy / 2);
}

}  // namespace demo3d
