#include "scene/surface.h"

namespace demo3d {

namespace {

// Where drawing goes before a surface is given: nowhere, on a screen of no size.
class Nowhere : public Surface {
public:
    void setcolor(int) override {}
    void line(Coord, Coord, Coord, Coord) override {}
    void putpixel(Coord, Coord, int) override {}
    int getmaxx() override { return 0; }
    int getmaxy() override { return 0; }
};

Nowhere nowhere;
Surface* current = &nowhere;

}  // namespace

void Surface::drawLines(const lineseg* segments, int count) {
    for (int i = 0; i < count; ++i) line(segments[i].SP1.x, segments[i].SP1.y, segments[i].SP2.x, segments[i].SP2.y);
}

void Surface::putPixels(const Pixel* pixels, int count) {
    for (int i = 0; i < count; ++i) putpixel(pixels[i].x, pixels[i].y, pixels[i].color);
}

void drawon(Surface* target) { current = target ? target : &nowhere; }
Surface& surface() { return *current; }

}  // namespace demo3d
