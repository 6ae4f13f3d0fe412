/*
 * Default batches that send each element through the virtual line() or putpixel(), so overriding
 * those two is enough.
 */
#include "scene/surface.h"

namespace demo3d {

void Surface::drawLines(const lineseg* segments, int count) {
    for (int i = 0; i < count; ++i) line(segments[i].SP1.x, segments[i].SP1.y, segments[i].SP2.x, segments[i].SP2.y);
}

void Surface::putPixels(const Pixel* pixels, int count) {
    for (int i = 0; i < count; ++i) putpixel(pixels[i].x, pixels[i].y, pixels[i].color);
}

}  // namespace demo3d
