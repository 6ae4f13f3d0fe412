#include "app/program.h"

#include "app/frameloop.h"
#include "geometry/builders.h"
#include "geometry/rotations.h"
#include "geometry/translations.h"
#include "render/drawing.h"
#include "render/projection.h"
#include "scene/random.h"
#include "scene/state.h"
#include "display/console.h"
#include "display/graphics.h"
#include "pages/finalpage.h"
#include "pages/setupgraphics.h"
#include "pages/intropage.h"
#include "stars/starfield.h"

namespace demo3d {

void setupobjects() {
    for (int a = 1; a <= scene.numobjects; ++a) {
        initobject(scene.object[a]);
        calcobject(scene.object[a]);
        scene.rotate1[a] = static_cast<float>(random(15));
    }
}

bool tooclose(const obj& object) { return double{object.center.z} > double{scene.eye.z} - 15; }

void recycle(int a) {
    obj& object = scene.object[a];
    eraseobject(object);
    calcobject(object);
    eraseobject(object);
    initobject(object);
}

void frame(unsigned wait) {
    for (int a = 1; a <= scene.numobjects; ++a) {
        obj& object = scene.object[a];
        moveforward(object);
        scene.rotate = static_cast<float>(double{scene.rotate1[a]} / 50);
        rotatezpos(object);
        rotateyneg(object);
        if (tooclose(object)) recycle(a);
    }
    for (int a = 1; a <= scene.numobjects; ++a) {
        obj& object = scene.object[a];
        calcobject(object);
        eraseobject(object);
        drawobject(object);
    }
    const int d = random(kStars) + 1;
    initstar(d);
    movestars();
    if (kbhit()) {
        getch();
        scene.run = 0;
    }
    delay(wait);
}

int program(std::optional<std::uint16_t> seed, const RunSettings& settings) {
    if (seed) {
        seedrandom(*seed);
    } else {
        randomize();
    }
    setupgraphics();
    initvars();
    scene.numobjects = static_cast<std::int16_t>(settings.objects);
    if (settings.pages) intropage();
    setupobjects();
    while (scene.run == 1) frame(settings.delay);
    if (settings.pages) finalpage();
    closegraph();
    textmode(-1);
    return 0;
}

}  // namespace demo3d
