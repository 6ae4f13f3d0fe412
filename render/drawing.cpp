#include "render/drawing.h"

#include "scene/surface.h"

namespace demo3d {

void drawobject(const obj& object) {
    Surface& s = surface();
    s.setcolor(object.color);
    s.drawLines(&object.L[1], object.numlines);
}

void eraseobject(const obj& object) {
    Surface& s = surface();
    s.setcolor(0);
    s.drawLines(&object.oldL[1], object.numlines);
}

}  // namespace demo3d
