// Shifts of a whole object, its centre and every point, by scene.move along
// one axis (each sum rounded once to float). The program uses moveforward
// only; the others complete the family.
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
