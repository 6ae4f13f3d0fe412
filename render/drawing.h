// Drawing an object along its latest lines and erasing it along the ones before.
#pragma once

#include "../scene/records.h"
#include "../scene/surface.h"

namespace demo3d {

// The lines of L in the object's colour; the colour stays set.
void drawobject(const obj& object, Surface& surface);
// The lines of oldL in colour 0, the background: what the last drawobject
// drew is taken off, and anything else under those lines with it.
void eraseobject(const obj& object, Surface& surface);

}  // namespace demo3d
