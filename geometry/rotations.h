// Turns of every point of an object by scene.rotate radians about a line
// through its centre parallel to an axis: `pos` adds the angle, `neg` takes it
// away. Each point's radius and angle in the plane of turning are found afresh
// (sqrt, atan2), the angle changed and the point put back (cos, sin); no
// matrix is kept. The centre does not move. As the viewer sees it, rotatezpos
// turns counter-clockwise and rotateyneg moves the near side to the right.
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
