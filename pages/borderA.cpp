#include "pages/borderA.h"

#include "display/graphics.h"
#include "scene/state.h"

namespace demo3d {

void borderA() {
    int left = 0, top = 0, right = scene.maxx, bottom = scene.maxy;
    const int gap = 8;
    setcolor(15);
    rectangle(left, top, right, bottom);
    left += gap;
    top += gap;
    right -= gap;
    bottom -= gap;
    rectangle(left, top, right, bottom);
    setfillstyle(1, 1);
    floodfill(1, 1, 15);
}

}  // namespace demo3d
