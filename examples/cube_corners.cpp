// Builds a cube, turns it and moves it towards the viewer, and prints where its
// corners land on a 640x480 screen after each step.
#include <cstdio>

#include "demo3d/routines.h"

using namespace demo3d;

int main() {
    // The viewer and the projection, as initvars sets them for a 640x480 screen.
    scene.eye = {0, 0, 601};
    scene.dvp = 400;
    scene.halfy = 239;
    scene.move = 3;

    seedrandom(4660);
    obj cube{};
    initcube(cube);
    std::printf("a cube of %d corners, centre (%g, %g, %g)\n", cube.numpoints, cube.center.x, cube.center.y,
                cube.center.z);
    for (int step = 0; step <= 3; ++step) {
        if (step > 0) {
            scene.rotate = 0.2f;  // radians per turn
            rotatezpos(cube);
            rotateyneg(cube);
            for (int i = 0; i < 50; ++i) moveforward(cube);
        }
        calcobject(cube);
        std::printf("step %d, centre z %g:", step, cube.center.z);
        for (int k = 1; k <= cube.numpoints; ++k)
            std::printf(" (%lld,%lld)", static_cast<long long>(cube.SP[k].x), static_cast<long long>(cube.SP[k].y));
        std::printf("\n");
    }
    return 0;
}
