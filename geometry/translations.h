// Shifts of a whole object, centre and points, by `move` along one axis.
#pragma once

#include "scene/records.h"

namespace demo3d {

obj moveup(obj object);
obj movedown(obj object);
obj moveleft(obj object);
obj moveright(obj object);
obj moveforward(obj object);  // towards the viewer, +z
obj movebackward(obj object);

}  // namespace demo3d
