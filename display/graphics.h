// The graphics operations the screens and the scene draw with: a small
// 16-colour library of our own over the Framebuffer.
#pragma once

#include "display/framebuffer.h"

namespace demo3d {

constexpr int DETECT = 0;
constexpr int EGA = 3;
constexpr int VGA = 9;
constexpr int EGAHI = 1;  // 640x350
constexpr int VGAHI = 2;  // 640x480

constexpr int grOk = 0;
constexpr int grNotDetected = -2;

// Starts graphics (or starts it afresh): detects the display, sets the mode,
// clears the screen and resets every drawing setting, and makes the screen
// the surface the scene draws on. `path` is accepted and not used: no driver
// files are needed.
void initgraph(int* graphdriver, int* graphmode, const char* path);
// The result of the last initgraph, then grOk until the next one.
int graphresult();
void closegraph();

int getmaxx();
int getmaxy();
int getgraphmode();
void setgraphmode(int mode);

void setcolor(int color);
void line(Coord x1, Coord y1, Coord x2, Coord y2);
void putpixel(Coord x, Coord y, int color);
void rectangle(Coord left, Coord top, Coord right, Coord bottom);
void setfillstyle(int pattern, int color);
void floodfill(Coord x, Coord y, int border);
void settextstyle(int font, int direction, int charsize);
void settextjustify(int horiz, int vert);
void outtextxy(Coord x, Coord y, const char* text);

}  // namespace demo3d
