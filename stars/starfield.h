// The star field: 200 one-pixel stars flying out from (320, 240), faster at
// every step, each started afresh after 500 moves.
#pragma once

#include "../scene/random.h"
#include "../scene/state.h"
#include "../scene/surface.h"

namespace demo3d {

// Starts star starnum (1 to kStars) afresh: erases its pixel, then draws it
// at a random point of x 70 to 569, y 90 to 389, in a colour from 1 to 14,
// with a first step of 0 to 0.9 pixels pointing away from (320, 240).
void initstar(Stars& star, int starnum, Random& random, Surface& surface);
// Moves every star once: its step grows by 1.05 (as a float), its old pixel
// is erased and its new one drawn; a star that has moved 500 times starts
// afresh.
void movestars(Stars& star, Random& random, Surface& surface);

}  // namespace demo3d
