/*
 * Draws the framed title page with centred text placed at fractions of the screen size, then
 * blocks for a key and resets the screen.
 */
#include "screens/titlepage.h"

#include "scene/state.h"
#include "screens/display/console.h"
#include "screens/display/graphics.h"
#include "screens/startup.h"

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
    // The seed (1, 1) lies between the outlines at 0 and 8, and the fill stops at colour 15, so
    // both rectangles must be drawn first.
    floodfill(1, 1, 15);
}

void intropage() {
    borderA();
    setcolor(11);
    settextstyle(0, 0, 0);
    settextjustify(1, 1);
    const int x = scene.maxx / 2;
    outtextxy(x, scene.maxy / 5, "THREE DIMENSIONAL GRAPHIC ANIMATION DEMO");
    setcolor(9);
    outtextxy(x, scene.maxy / 3, "by");
    // Truncated to a whole row: a maxy of 479 gives 177.
    outtextxy(x, static_cast<int>(static_cast<double>(scene.maxy) / 2.7), "Quorvane Software");
    setcolor(11);
    outtextxy(x, static_cast<int>(static_cast<double>(scene.maxy) / double{1.5f}),
              "Nineteen objects in flight - any key brings them to rest");
    setcolor(12);
    outtextxy(x, static_cast<int>(static_cast<double>(scene.maxy) / 1.3), "Press any key to begin");
    getch();
    setgraph();
}

}  // namespace demo3d
