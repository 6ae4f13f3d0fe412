// New objects at random places far in front of the viewer. Each centre is
// x and y from -100 to 99 and z from -1000 to -1, whole numbers, drawn from
// `random` in that order; only the geometry is laid down (not projected).
#pragma once

#include "../scene/random.h"
#include "../scene/records.h"

namespace demo3d {

// One draw of random(2): 1 makes a cross, 0 a cube.
void initobject(obj& object, Random& random);
// A coordinate cross: three lines of 10 units along the axes through its
// centre, in a colour from 1 to 14. Its six points are nudged by (0.02, 0.03,
// 0.04) so that none lies on an axis through the centre, where a rotation
// would find no angle.
void initaxes(obj& object, Random& random);
// A cube with a half edge of 1 to 10 units (drawn first), in a colour from
// 1 to 14 (drawn last). Points 1 to 4 are its upper face, 5 to 8 the lower.
void initcube(obj& object, Random& random);

}  // namespace demo3d
