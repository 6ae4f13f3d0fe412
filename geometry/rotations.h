// Turns of every point of an object by `rotate` radians about an axis through
// its centre. `pos` adds the angle, `neg` takes it away.
#pragma once

#include "scene/records.h"

namespace demo3d {

void rotatexpos(obj& object);
void rotatexneg(obj& object);
void rotateypos(obj& object);
void rotateyneg(obj& object);
void rotatezpos(obj& object);
void rotatezneg(obj& object);

}  // namespace demo3d
