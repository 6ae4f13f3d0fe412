// The framed closing announcement page.
#pragma once

#include "display/graphics.h"
#include "scene/state.h"

namespace demo3d {

// Clears the screen and draws the page; one key ends it.
void finalpage(display::Graphics& g, const Scene& scene);

// The page's texts, for the tests of their layout.
extern const char* const kBodyLines[10];
extern const char* const kMakerLines[3];

}  // namespace demo3d
