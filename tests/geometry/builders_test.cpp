// New crosses and cubes: the order of the draws, the points, the lines, and
// what a new object leaves of the old one in its slot.
#include "geometry/builders.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scene/random.h"
#include "tests/support/randomstate.h"

namespace demo3d {
namespace {

// What a builder makes of `slot`, drawing from `random`.
obj made(void (*build)(obj&, Random&), Random& random, obj slot = {}) {
    build(slot, random);
    return slot;
}

TEST(Builders, CrossAroundAGivenCentre) {
    // Draws: cx 0, cy 0, cz -500 (random(200) = 100, 100, random(1000) = 500).
    Random random;
    ASSERT_TRUE(testing::findRandomState(random, 200, 100,
                                         [](Random& r) { return r.random(200) == 100 && r.random(1000) == 500; }));
    const obj cross = made(initaxes, random);
    EXPECT_EQ(cross.center.x, 0.0f);
    EXPECT_EQ(cross.center.y, 0.0f);
    EXPECT_EQ(cross.center.z, -500.0f);
    EXPECT_EQ(cross.numpoints, 6);
    EXPECT_EQ(cross.numlines, 3);
    // Each coordinate is the nearest float to the decimal value.
    EXPECT_EQ(cross.P[1].x, 5.02f);
    EXPECT_EQ(cross.P[1].y, 0.03f);
    EXPECT_EQ(cross.P[1].z, -499.96f);
    EXPECT_EQ(cross.P[6].x, 0.02f);
    EXPECT_EQ(cross.P[6].y, 0.03f);
    EXPECT_EQ(cross.P[6].z, -494.96f);
    const int refs[4][2] = {{0, 0}, {1, 2}, {3, 4}, {5, 6}};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(cross.L[k].pointref1, refs[k][0]);
        EXPECT_EQ(cross.L[k].pointref2, refs[k][1]);
    }
    // Every offset from the centre is non-zero: each point has an angle in every plane.
    for (int i = 1; i <= 6; ++i) {
        EXPECT_NE(cross.P[i].x, cross.center.x);
        EXPECT_NE(cross.P[i].y, cross.center.y);
        EXPECT_NE(cross.P[i].z, cross.center.z);
    }
}

// The draws of each builder, in order, against a generator run alongside;
// a builder takes those draws and no more.
TEST(Builders, DrawOrder) {
    for (std::uint16_t seed : {1, 4660, 65535}) {
        Random random, alongside;
        random.seedrandom(seed);
        alongside.seedrandom(seed);
        const obj cross = made(initaxes, random);
        const int cx = alongside.random(200) - 100, cy = alongside.random(200) - 100;
        const int cz = alongside.random(1000) - 1000;
        const int color = alongside.random(14) + 1;
        EXPECT_EQ(cross.center.x, cx);
        EXPECT_EQ(cross.center.y, cy);
        EXPECT_EQ(cross.center.z, cz);
        EXPECT_EQ(cross.color, color);
        EXPECT_EQ(random.state(), alongside.state());

        random.seedrandom(seed);
        alongside.seedrandom(seed);
        const obj cube = made(initcube, random);
        const int s = alongside.random(10) + 1;
        const int kx = alongside.random(200) - 100, ky = alongside.random(200) - 100;
        const int kz = alongside.random(1000) - 1000;
        const int kcolor = alongside.random(14) + 1;
        EXPECT_EQ(cube.center.x, kx);
        EXPECT_EQ(cube.center.y, ky);
        EXPECT_EQ(cube.center.z, kz);
        EXPECT_EQ(cube.color, kcolor);
        EXPECT_EQ(cube.P[1].x, kx + s);
        EXPECT_EQ(cube.P[7].y, ky - s);
        EXPECT_EQ(random.state(), alongside.state());
    }
}

TEST(Builders, FirstDrawChoosesCrossOrCube) {
    for (int choice : {0, 1}) {
        Random random;
        ASSERT_TRUE(testing::findRandomState(random, 2, choice, [](Random&) { return true; }));
        const obj o = made(initobject, random);
        EXPECT_EQ(o.numpoints, choice == 1 ? 6 : 8);
        EXPECT_EQ(o.numlines, choice == 1 ? 3 : 12);
    }
}

TEST(Builders, CubeCornersAndEdges) {
    Random random;
    random.seedrandom(7);
    const obj cube = made(initcube, random);
    const float s = cube.P[1].x - cube.center.x;
    ASSERT_GE(s, 1.0f);
    ASSERT_LE(s, 10.0f);
    const int signs[9][3] = {{0, 0, 0},   {1, 1, -1}, {1, 1, 1},   {-1, 1, 1},  {-1, 1, -1},
                             {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}};
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(cube.P[i].x, cube.center.x + signs[i][0] * s) << i;
        EXPECT_EQ(cube.P[i].y, cube.center.y + signs[i][1] * s) << i;
        EXPECT_EQ(cube.P[i].z, cube.center.z + signs[i][2] * s) << i;
    }
    // Every edge joins two corners that differ in exactly one coordinate.
    for (int k = 1; k <= 12; ++k) {
        const point& p = cube.P[cube.L[k].pointref1];
        const point& q = cube.P[cube.L[k].pointref2];
        const int differ = (p.x != q.x) + (p.y != q.y) + (p.z != q.z);
        EXPECT_EQ(differ, 1) << "line " << k;
    }
}

TEST(Builders, RangesOverManyObjects) {
    Random random;
    random.seedrandom(99);
    for (int i = 0; i < 5000; ++i) {
        const obj o = made(initobject, random);
        ASSERT_GE(o.center.x, -100);
        ASSERT_LE(o.center.x, 99);
        ASSERT_GE(o.center.y, -100);
        ASSERT_LE(o.center.y, 99);
        ASSERT_GE(o.center.z, -1000);
        ASSERT_LE(o.center.z, -1);
        ASSERT_GE(o.color, 1);
        ASSERT_LE(o.color, 14);
    }
}

TEST(Builders, CrossOverACubeKeepsTheRest) {
    Random random;
    random.seedrandom(3);
    obj slot = made(initcube, random);
    slot.L[5].SP1 = {11, 22};
    slot.SP[2] = {33, 44};
    const obj before = slot;
    const obj cross = made(initaxes, random, slot);
    EXPECT_EQ(cross.numpoints, 6);
    EXPECT_EQ(cross.numlines, 3);
    for (int i = 7; i <= 8; ++i) EXPECT_EQ(cross.P[i].x, before.P[i].x);
    for (int k = 4; k <= 12; ++k) EXPECT_EQ(cross.L[k].pointref1, before.L[k].pointref1);
    EXPECT_EQ(cross.L[5].SP1.x, 11);
    EXPECT_EQ(cross.SP[2].y, 44);
}

}  // namespace
}  // namespace demo3d
