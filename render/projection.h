// Perspective projection of an object's points and line ends to the screen.
#pragma once

#include "scene/records.h"

namespace demo3d {

// Keeps the lines as they were in oldL, then projects the points into SP and
// the line ends into L.
void calcobject(obj& object);

}  // namespace demo3d
