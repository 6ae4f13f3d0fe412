// Shifts of a whole object, its centre and every point, by `move` along one
// axis (each sum rounded once to float). The program uses moveforward
// only; the others complete the family.
#pragma once

#include "../scene/records.h"

namespace demo3d {

void moveup(obj& object, float move);
void movedown(obj& object, float move);
void moveleft(obj& object, float move);
void moveright(obj& object, float move);
void moveforward(obj& object, float move);  // towards the viewer, +z
void movebackward(obj& object, float move);

}  // namespace demo3d
