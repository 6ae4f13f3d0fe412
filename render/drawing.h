// Drawing an object along its latest lines and erasing it along the ones before.
#pragma once

#include "scene/records.h"

namespace demo3d {

void drawobject(const obj& object);   // the lines of L in the object's colour
void eraseobject(const obj& object);  // the lines of oldL in colour 0

}  // namespace demo3d
