// The steps of the animation: building the objects, and one frame of the loop.
#pragma once

#include "scene/records.h"

namespace demo3d {

// Slots 1 to numobjects: build, project, and draw a spin rate.
void setupobjects();

// Move pass, draw pass, stars, key poll, a delay of `wait` milliseconds.
void frame(unsigned wait = 25);

// An object whose centre has come within 15 units of the viewer's plane.
bool tooclose(const obj& object);

// Takes slot a's object off the screen and builds a new one far away in it.
void recycle(int a);

}  // namespace demo3d
