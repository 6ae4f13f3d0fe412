// Graphics start-up on an EGA or VGA display.
#pragma once

#include "display/graphics.h"

namespace demo3d {

// 1: graphics active on EGA or VGA; 0: another display, closed again;
// -1: graphics could not be started.
int setgraph(display::Graphics& g);

// True with graphics active. Otherwise writes the start-up message and the
// program ends with kStatusNoGraphics (process/status.h).
bool setupgraphics(display::Graphics& g);

}  // namespace demo3d
