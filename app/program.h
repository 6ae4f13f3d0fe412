// The whole life of the program, in its fixed order: seed, graphics, state,
// title page, objects, the frame loop, the closing page, text mode. It is a
// state the host steps: each step runs up to the next wait and says what it
// waits for (a key on a page, a delay after a frame).
#pragma once

#include <cstdint>
#include <optional>

#include "display/console.h"
#include "display/graphics.h"
#include "display/host.h"
#include "scene/random.h"
#include "scene/state.h"

namespace demo3d {

// What the command line may change of a run; the defaults are the program as
// it always was.
struct RunSettings {
    bool pages = true;                  // the title page and the closing page
    unsigned delay = 25;                // milliseconds at the end of each frame
    int objects = kFlyingObjects;       // 1 to kObjectSlots
    long frames = 0;                    // the animation ends after this frame; 0: on a key only
    std::optional<std::uint16_t> seed;  // else a fresh one (app/seed.h)
};

class Program : public display::Stepped {
public:
    // `available`: the host has a screen for it; `ega`: a 640x350 display.
    Program(const RunSettings& settings, bool available, bool ega);

    display::Wait step() override;
    display::Phase phase() const override { return phase_; }
    long frame() const override { return frames_; }
    display::Framebuffer* screen() override { return graphics.screen(); }
    display::KeyQueue& keys() override { return console.keys; }

    // Slots 1 to numobjects: build, project, and draw a spin rate.
    void setupobjects();
    // Move pass, draw pass, stars, key poll; then the frame's delay.
    display::Wait frame();
    // Takes slot a's object off the screen and builds a new one far away in it.
    void recycle(int a);

    // The program's state, open to tests.
    Scene scene{};
    Random random;
    display::Graphics graphics;
    display::Console console;

private:
    display::Wait start();
    display::Wait animate();
    display::Wait end();

    RunSettings settings_;
    display::Phase phase_ = display::Phase::start;
    long frames_ = 0;
};

// An object whose centre has come within 15 units of the viewer's plane.
bool tooclose(const obj& object, const Scene& scene);

}  // namespace demo3d
