// New objects at random places far in front of the viewer.
#pragma once

#include "scene/records.h"

namespace demo3d {

void initobject(obj& object);  // a cross or a cube, one draw decides
void initaxes(obj& object);    // a coordinate cross
void initcube(obj& object);    // a cube of random size and colour

}  // namespace demo3d
