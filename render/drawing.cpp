/*
 * Sets a colour and hands the surface one of the object's two line arrays, both counted from 1.
 */
#include "render/drawing.h"

namespace demo3d {

void drawobject(const obj& object, Surface& surface) {
    surface.setcolor(object.color);
    surface.drawLines(&object.L[1], object.numlines);
}

void eraseobject(const obj& object, Surface& surface) {
    surface.setcolor(0);
    surface.drawLines(&object.oldL[1], object.numlines);
}

}  // namespace demo3d
