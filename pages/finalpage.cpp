/*
 * Lays out the closing page as one column of centred lines, y moving down by a line height taken
 * from the screen, and frames it at the end with borderA.
 */
#include "pages/finalpage.h"

#include "pages/borderA.h"

namespace demo3d {

// Every blank counts: the lines are centred as they stand, so equal lengths
// give the block straight edges.
const char* const kBodyLines[10] = {
    "    The  routines used in  this program  perform", "accurate calculations  in  three  dimensions and",
    "produce a true  perspective  drawing.   They are", "capable  of manipulating  multiple  objects with",
    "six degrees of freedom (that means translational", "motion  along  three  axes  and  rotation around",
    "three axes).   If these routines would be useful", "to you,  a  copy  of the C++ source along with a",
    "detailed  explanation  of the  algorithm  can be", "obtained by sending $12.95 to                   ",
};

// Padded with blanks to 22 characters each, so that centring gives them one common left edge.
const char* const kMakerLines[3] = {
    "Quorvane Software     ",
    "1417 Lantern Hill Road",
    "Marrowby, OH 45099    ",
};

void finalpage(display::Graphics& g, const Scene& scene) {
    const int x = scene.maxx / 2;
    const int numlines = 20;
    // With maxy 349 this is 17: the heading stands at 47, the rule at 64, the body from 81 to 234
    // and the last line at 302.
    const int lh = scene.maxy / numlines;
    int y = lh + 30;
    // Setting the mode already in use clears the screen; it also resets the drawing settings, so
    // colour and text style come after it.
    g.setgraphmode(g.getgraphmode());
    g.setcolor(11);
    g.settextjustify(1, 1);
    g.settextstyle(0, 0, 0);
    g.outtextxy(x, y, "MARKETING ANNOUNCEMENT");
    y += 2 * lh;
    g.setcolor(9);
    g.line(x - 50, y - lh, x + 50, y - lh);
    g.setcolor(11);
    for (int i = 0; i < 10; ++i) {
        g.outtextxy(x, y, kBodyLines[i]);
        y += (i < 9) ? lh : 2 * lh;
    }
    g.setcolor(12);
    g.outtextxy(x, y, kMakerLines[0]);
    y += lh;
    g.outtextxy(x, y, kMakerLines[1]);
    y += lh;
    g.outtextxy(x, y, kMakerLines[2]);
    borderA(g, scene);
}

}  // namespace demo3d
