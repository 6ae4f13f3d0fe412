#include "pages/finalpage.h"

#include "scene/state.h"
#include "display/console.h"
#include "display/graphics.h"
#include "pages/borderA.h"

namespace demo3d {

// Every blank counts: the lines are centred as they stand, so equal lengths
// give the block straight edges.
const char* const kBodyLines[10] = {
    "    The  routines used in  this program  perform",
    "accurate calculations  in  three  dimensions and",
    "produce a true  perspective  drawing.   They are",
    "capable  of manipulating  multiple  objects with",
    "six degrees of freedom (that means translational",
    "motion  along  three  axes  and  rotation around",
    "three axes).   If these routines would be useful",
    "to you,  a  copy  of the C++ source along with a",
    "detailed  explanation  of the  algorithm  can be",
    "obtained by sending $12.95 to                   ",
};

const char* const kMakerLines[3] = {
    "Quorvane Software     ",
    "1417 Lantern Hill Road",
    "Marrowby, OH 45099    ",
};

void finalpage() {
    const int x = scene.maxx / 2;
    const int numlines = 20;
    const int lh = scene.maxy / numlines;
    int y = lh + 30;
    setgraphmode(getgraphmode());
    setcolor(11);
    settextjustify(1, 1);
    settextstyle(0, 0, 0);
    outtextxy(x, y, "MARKETING ANNOUNCEMENT");
    y += 2 * lh;
    setcolor(9);
    line(x - 50, y - lh, x + 50, y - lh);
    setcolor(11);
    for (int i = 0; i < 10; ++i) {
        outtextxy(x, y, kBodyLines[i]);
        y += (i < 9) ? lh : 2 * lh;
    }
    setcolor(12);
    outtextxy(x, y, kMakerLines[0]);
    y += lh;
    outtextxy(x, y, kMakerLines[1]);
    y += lh;
    outtextxy(x, y, kMakerLines[2]);
    borderA();
    getch();
}

}  // namespace demo3d
