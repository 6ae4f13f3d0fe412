// Builds a cube, turns it and moves it towards the viewer, and prints where its
// corners land on a 640x480 screen after each step.
#include <cstdio>

#include "demo3d/routines.h"

using namespace demo3d;

int main() {
    // The viewer and the projection, as initvars and view() give them for a
    // 640x480 screen.
    const View view{{0, 0, 601}, 400, 320, 239};

    Random random;
    random.seedrandom(4660);
    obj cube{};
    initcube(cube, random);
    std::printf("a cube of %d corners, centre (%g, %g, %g)\n", cube.numpoints, cube.center.x, cube.center.y,
                cube.center.z);
    for (int step = 0; step <= 3; ++step) {
        if (step > 0) {
            const float rotate = 0.2f;  // radians per turn
            rotatezpos(cube, rotate);
            rotateyneg(cube, rotate);
            for (int i = 0; i < 50; ++i) moveforward(cube, 3);
        }
        calcobject(cube, view);
        std::printf("step %d, centre z %g:", step, cube.center.z);
        for (int k = 1; k <= cube.numpoints; ++k)
            std::printf(" (%lld,%lld)", static_cast<long long>(cube.SP[k].x), static_cast<long long>(cube.SP[k].y));
        std::printf("\n");
    }
    return 0;
}
