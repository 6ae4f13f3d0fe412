/*
 * Runs the demo in slices: each step() works up to the next wait and returns it, and the following
 * call carries on as if that key or delay had come. phase_ says where to resume, from title
 * through animation and closing to done; with pages off, the title and closing stops are skipped.
 * Objects, stars and spin rates draw from one random generator, so changing the order of those
 * draws changes what a given seed shows.
 */
#include "app/program.h"

#include "app/seed.h"
#include "geometry/builders.h"
#include "geometry/rotations.h"
#include "geometry/translations.h"
#include "pages/finalpage.h"
#include "pages/intropage.h"
#include "pages/setupgraphics.h"
#include "process/status.h"
#include "render/drawing.h"
#include "render/projection.h"
#include "stars/starfield.h"

namespace demo3d {

using display::Phase;
using display::Wait;

Program::Program(const RunSettings& settings, bool available, bool ega)
    : graphics(available, ega), settings_(settings) {}

Wait Program::step() {
    switch (phase_) {
        case Phase::start:
            return start();
        case Phase::title:
            // Its key has come: graphics starts afresh, and the objects fly.
            console.getch();
            setgraph(graphics);
            return animate();
        case Phase::animation:
            // frame() clears scene.run but still returns its delay, so the closing page or the end
            // comes one step after the last frame.
            if (scene.run == 1) return frame();
            if (!settings_.pages) return end();
            finalpage(graphics, scene);
            phase_ = Phase::closing;
            return Wait::key();
        case Phase::closing:
            console.getch();
            return end();
        case Phase::done:
            break;
    }
    return Wait::end(0);
}

Wait Program::start() {
    // Tests whether a seed was given, not its value: seed 0 counts.
    if (settings_.seed) {
        random.seedrandom(*settings_.seed);
    } else {
        randomize(random);
    }
    if (!setupgraphics(graphics)) {
        phase_ = Phase::done;
        return Wait::end(kStatusNoGraphics);
    }
    initvars(scene, graphics);
    scene.numobjects = static_cast<std::int16_t>(settings_.objects);
    if (!settings_.pages) return animate();
    intropage(graphics, scene);
    phase_ = Phase::title;
    return Wait::key();
}

Wait Program::animate() {
    setupobjects();
    phase_ = Phase::animation;
    return frame();
}

Wait Program::end() {
    graphics.closegraph();
    console.textmode(-1);
    phase_ = Phase::done;
    return Wait::end(0);
}

void Program::setupobjects() {
    for (int a = 1; a <= scene.numobjects; ++a) {
        initobject(scene.object[a], random);
        calcobject(scene.object[a], view(scene));
        scene.rotate1[a] = static_cast<float>(random.random(15));
    }
}

// The comparison is strict: with the eye at z 100, a centre at 85 stays and one at 86 is replaced.
bool tooclose(const obj& object, const Scene& scene) { return double{object.center.z} > double{scene.eye.z} - 15; }

// Runs in the move pass, so the new object is projected and drawn in the same frame. rotate1[a] is
// left alone: the newcomer spins at its slot's rate.
void Program::recycle(int a) {
    obj& object = scene.object[a];
    eraseobject(object, graphics);
    calcobject(object, view(scene));
    eraseobject(object, graphics);
    initobject(object, random);
}

Wait Program::frame() {
    for (int a = 1; a <= scene.numobjects; ++a) {
        obj& object = scene.object[a];
        moveforward(object, scene.move);
        // A stored rate of 10 turns the object by 0.2 each frame.
        scene.rotate = static_cast<float>(double{scene.rotate1[a]} / 50);
        rotatezpos(object, scene.rotate);
        rotateyneg(object, scene.rotate);
        if (tooclose(object, scene)) recycle(a);
    }
    for (int a = 1; a <= scene.numobjects; ++a) {
        obj& object = scene.object[a];
        calcobject(object, view(scene));
        eraseobject(object, graphics);
        drawobject(object, graphics);
    }
    const int d = random.random(kStars) + 1;
    initstar(scene.star, d, random, graphics);
    movestars(scene.star, random, graphics);
    ++frames_;
    // The key is consumed here, or it would answer the closing page's wait. frames_ is already at
    // least 1, so a setting of 0 frames matches nothing and the animation runs until a key.
    if (console.kbhit()) {
        console.getch();
        scene.run = 0;
    } else if (frames_ == settings_.frames) {
        // A run of a given length ends as a key would end it.
        scene.run = 0;
    }
    return Wait::delay(settings_.delay);
}

}  // namespace demo3d
