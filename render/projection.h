// Perspective projection of an object's points and line ends to the screen.
#pragma once

#include "../scene/records.h"

namespace demo3d {

// Keeps the lines as they were in oldL (what erasing takes off), then
// projects each point into SP: x = centerx + trunc(x * dvp / d) and
// y = centery - trunc(y * dvp / d), with depth d = eye.z - z, in double,
// truncated toward zero; a point in the viewer's plane goes far off on its
// side. Then the line ends in L take their points' positions.
void calcobject(obj& object, const View& view);

}  // namespace demo3d
