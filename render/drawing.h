// Drawing an object along its latest lines and erasing it along the ones before.
#pragma once

#include "scene/records.h"

namespace demo3d {

// The lines of L in the object's colour, on the surface drawn on; the colour
// stays set.
void drawobject(const obj& object);
// The lines of oldL in colour 0, the background: what the last drawobject
// drew is taken off, and anything else under those lines with it.
void eraseobject(const obj& object);

}  // namespace demo3d
