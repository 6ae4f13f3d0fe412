#include "render/drawing.h"

#include "scene/surface.h"

namespace demo3d {

void drawobject(const obj& object) {
    Surface& s = surface();
    s.setcolor(object.color);
    for (int k = 1; k <= object.numlines; ++k) {
        const lineseg& l = object.L[k];
        s.line(l.SP1.x, l.SP1.y, l.SP2.x, l.SP2.y);
    }
}

void eraseobject(const obj& object) {
    Surface& s = surface();
    s.setcolor(0);
    for (int k = 1; k <= object.numlines; ++k) {
        const lineseg& l = object.oldL[k];
        s.line(l.SP1.x, l.SP1.y, l.SP2.x, l.SP2.y);
    }
}

}  // namespace demo3d
