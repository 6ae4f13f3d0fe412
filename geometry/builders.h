// New objects at random places far in front of the viewer.
#pragma once

#include "scene/records.h"

namespace demo3d {

obj initobject(obj object);  // a cross or a cube, one draw decides
obj initaxes(obj object);    // a coordinate cross
obj initcube(obj object);    // a cube of random size and colour

}  // namespace demo3d
