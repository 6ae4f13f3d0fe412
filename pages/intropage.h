// The framed title page.
#pragma once

#include "display/graphics.h"
#include "scene/state.h"

namespace demo3d {

// Draws the title page. Its key ends it, and graphics is then started afresh
// (setgraph), which leaves an empty screen.
void intropage(display::Graphics& g, const Scene& scene);

}  // namespace demo3d
