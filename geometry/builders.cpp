/*
 * Fills a caller's record with a random cross or cube: centre, colour, points and the lines
 * joining them. Points and lines are numbered from 1 and slot 0 is left alone, so the two
 * references in a line index P directly. All draws come from the one generator passed in, so their
 * order is part of the result.
 */
#include "geometry/builders.h"

#include "scene/random.h"

namespace demo3d {

namespace {

// Separate statements fix the order of the draws as x, y, z; as arguments of one call they could
// be evaluated in any order.
point choosecenter(Random& random) {
    point c;
    c.x = static_cast<float>(random.random(200) - 100);
    c.y = static_cast<float>(random.random(200) - 100);
    c.z = static_cast<float>(random.random(1000) - 1000);
    return c;
}

void setline(obj& object, int k, int p1, int p2) {
    object.L[k].pointref1 = static_cast<std::int16_t>(p1);
    object.L[k].pointref2 = static_cast<std::int16_t>(p2);
}

}  // namespace

void initobject(obj& object, Random& random) {
    if (random.random(2) == 1) {
        initaxes(object, random);
    } else {
        initcube(object, random);
    }
}

void initaxes(obj& object, Random& random) {
    const float len = 5;
    object.center = choosecenter(random);
    const float cx = object.center.x, cy = object.center.y, cz = object.center.z;
    object.numpoints = 6;
    object.numlines = 3;
    object.color = static_cast<std::int16_t>(random.random(14) + 1);
    object.P[1] = {cx + len, cy, cz};
    object.P[2] = {cx - len, cy, cz};
    object.P[3] = {cx, cy - len, cz};
    object.P[4] = {cx, cy + len, cz};
    object.P[5] = {cx, cy, cz - len};
    object.P[6] = {cx, cy, cz + len};
    // Off the exact axes, so that every point has an angle in each plane of turning.
    for (int i = 1; i <= 6; ++i) {
        // Only the points are nudged, not the centre: with cx = 10, points 1 and 2 get x = 15.02
        // and 5.02, while points 3 to 6 get 10.02.
        object.P[i].x = static_cast<float>(double{object.P[i].x} + 0.02);
        object.P[i].y = static_cast<float>(double{object.P[i].y} + 0.03);
        object.P[i].z = static_cast<float>(double{object.P[i].z} + 0.04);
    }
    setline(object, 1, 1, 2);
    setline(object, 2, 3, 4);
    setline(object, 3, 5, 6);
}

void initcube(obj& object, Random& random) {
    const float s = static_cast<float>(random.random(10) + 1);
    object.center = choosecenter(random);
    const float cx = object.center.x, cy = object.center.y, cz = object.center.z;
    // Without a colour of its own a cube would keep its slot's, 0 at first: invisible.
    object.color = static_cast<std::int16_t>(random.random(14) + 1);
    object.numpoints = 8;
    object.numlines = 12;
    // Points i and i + 4 differ only in y, by 2s; the last four edges rely on this numbering.
    object.P[1] = {cx + s, cy + s, cz - s};
    object.P[2] = {cx + s, cy + s, cz + s};
    object.P[3] = {cx - s, cy + s, cz + s};
    object.P[4] = {cx - s, cy + s, cz - s};
    object.P[5] = {cx + s, cy - s, cz - s};
    object.P[6] = {cx + s, cy - s, cz + s};
    object.P[7] = {cx - s, cy - s, cz + s};
    object.P[8] = {cx - s, cy - s, cz - s};
    // Row 0 is filler so that k serves as index. Rows 1 to 4 close the ring 1-2-3-4, rows 5 to 8
    // the ring 5-6-7-8, and rows 9 to 12 join the two.
    static const int edges[13][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7},
                                     {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}};
    for (int k = 1; k <= 12; ++k) setline(object, k, edges[k][0], edges[k][1]);
}

}  // namespace demo3d
