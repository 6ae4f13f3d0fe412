// Turns of every point of an object by `rotate` radians about a line
// through its centre parallel to an axis: `pos` adds the angle, `neg` takes it
// away. Each point's radius and angle in the plane of turning are found afresh
// (sqrt, atan2), the angle changed and the point put back (cos, sin); no
// matrix is kept. The centre does not move. As the viewer sees it, rotatezpos
// turns counter-clockwise and rotateyneg moves the near side to the right.
#pragma once

#include "../scene/records.h"

namespace demo3d {

void rotatexpos(obj& object, float rotate);
void rotatexneg(obj& object, float rotate);
void rotateypos(obj& object, float rotate);
void rotateyneg(obj& object, float rotate);
void rotatezpos(obj& object, float rotate);
void rotatezneg(obj& object, float rotate);

}  // namespace demo3d
