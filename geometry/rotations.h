// Turns of every point of an object by `rotate` radians about an axis through
// its centre. `pos` adds the angle, `neg` takes it away.
#pragma once

#include "scene/records.h"

namespace demo3d {

obj rotatexpos(obj object);
obj rotatexneg(obj object);
obj rotateypos(obj object);
obj rotateyneg(obj object);
obj rotatezpos(obj object);
obj rotatezneg(obj object);

}  // namespace demo3d
