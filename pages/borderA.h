// The frame both pages share.
#pragma once

#include "display/graphics.h"
#include "scene/state.h"

namespace demo3d {

// White outlines with a blue band between, over what is there.
void borderA(display::Graphics& g, const Scene& scene);

}  // namespace demo3d
