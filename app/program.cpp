#include "app/program.h"

#include "app/frameloop.h"

#include "app/random.h"
#include "geometry/builders.h"
#include "geometry/rotations.h"
#include "geometry/translations.h"
#include "render/drawing.h"
#include "render/projection.h"
#include "scene/state.h"
#include "screens/display/console.h"
#include "screens/display/graphics.h"
#include "screens/finalpage.h"
#include "screens/startup.h"
#include "screens/titlepage.h"
#include "stars/starfield.h"

namespace demo3d {

void setupobjects() {
    for (int a = 1; a <= numobjects; ++a) {
        object[a] = initobject(object[a]);
        object[a] = calcobject(object[a]);
        rotate1[a] = static_cast<float>(random(15));
    }
}

bool tooclose(const obj& object) { return double{object.center.z} > double{eye.z} - 15; }

void recycle(int a) {
    eraseobject(object[a]);
    object[a] = calcobject(object[a]);
    eraseobject(object[a]);
    object[a] = initobject(object[a]);
}

void frame() {
    for (int a = 1; a <= numobjects; ++a) {
        object[a] = moveforward(object[a]);
        rotate = static_cast<float>(double{rotate1[a]} / 50);
        object[a] = rotatezpos(object[a]);
        object[a] = rotateyneg(object[a]);
        if (tooclose(object[a])) recycle(a);
    }
    for (int a = 1; a <= numobjects; ++a) {
        object[a] = calcobject(object[a]);
        eraseobject(object[a]);
        drawobject(object[a]);
    }
    const int d = random(200) + 1;
    initstar(d);
    movestars();
    if (kbhit()) {
        getch();
        run = 0;
    }
    delay(25);
}

int program(std::optional<std::uint16_t> seed) {
    if (seed) {
        seedrandom(*seed);
    } else {
        randomize();
    }
    setupgraphics();
    initvars();
    intropage();
    setupobjects();
    while (run == 1) frame();
    finalpage();
    closegraph();
    textmode(-1);
    return 0;
}

}  // namespace demo3d
