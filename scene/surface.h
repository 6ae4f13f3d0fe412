// What the routines draw on: a current colour, lines and single pixels, and
// the size of the screen. The display layer is one, Canvas (render/canvas.h)
// another; a test or another program can give its own.
#pragma once

#include "pixels.h"
#include "records.h"

namespace demo3d {

// Drawing is clipped to the surface, and drawing again in colour 0 covers
// exactly what drawing in another colour set.
class Surface {
public:
    virtual ~Surface() = default;
    virtual void setcolor(int color) = 0;
    // Solid, one pixel wide, both ends included, in the current colour.
    virtual void line(Coord x1, Coord y1, Coord x2, Coord y2) = 0;
    virtual void putpixel(Coord x, Coord y, int color) = 0;
    // The largest column and row.
    virtual int getmaxx() = 0;
    virtual int getmaxy() = 0;
    // Many at once, in order, as that many calls of line() from SP1 to SP2,
    // or of putpixel(), would draw them; a surface may do it faster.
    virtual void drawLines(const lineseg* segments, int count);
    virtual void putPixels(const Pixel* pixels, int count);
};

}  // namespace demo3d
