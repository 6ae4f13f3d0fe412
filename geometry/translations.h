// Shifts of a whole object, centre and points, by `move` along one axis.
#pragma once

#include "scene/records.h"

namespace demo3d {

void moveup(obj& object);
void movedown(obj& object);
void moveleft(obj& object);
void moveright(obj& object);
void moveforward(obj& object);  // towards the viewer, +z
void movebackward(obj& object);

}  // namespace demo3d
