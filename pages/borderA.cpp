/*
 * Draws two nested outlines 8 pixels apart and fills the band between them.
 */
#include "pages/borderA.h"

#include "display/graphics.h"
#include "scene/state.h"

namespace demo3d {

void borderA(display::Graphics& g, const Scene& scene) {
    int left = 0, top = 0, right = scene.maxx, bottom = scene.maxy;
    const int gap = 8;
    g.setcolor(15);
    g.rectangle(left, top, right, bottom);
    left += gap;
    top += gap;
    right -= gap;
    bottom -= gap;
    g.rectangle(left, top, right, bottom);
    g.setfillstyle(1, 1);
    // The seed lies between the outlines and the fill stops at their colour, so both must be drawn
    // first.
    g.floodfill(1, 1, 15);
}

}  // namespace demo3d
