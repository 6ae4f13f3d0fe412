// Turning about axes through the centre: senses, the float-pi/2 example, and
// round trips.
#include "geometry/rotations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/builders.h"
#include "scene/random.h"

namespace demo3d {
namespace {

using Turn = void (*)(obj&, float);

obj onePoint(point p, point center = {0, 0, 0}) {
    obj o{};
    o.center = center;
    o.numpoints = 1;
    o.P[1] = p;
    return o;
}

// What `turn` by `angle` makes of a copy of `object`.
obj after(Turn turn, float angle, obj object) {
    turn(object, angle);
    return object;
}

TEST(Rotations, QuarterTurnByFloatPi) {
    const obj turned = after(rotatezpos, static_cast<float>(M_PI / 2), onePoint({1, 0, 0}));
    // The cosine of the float nearest pi/2 is not zero.
    EXPECT_FLOAT_EQ(turned.P[1].x, -4.371139e-08f);
    EXPECT_EQ(turned.P[1].y, 1.0f);
    EXPECT_EQ(turned.P[1].z, 0.0f);
}

TEST(Rotations, SenseOfEachTurn) {
    // A point on the + side of the first coordinate, turned a little.
    struct Case {
        const char* name;
        Turn op;
        point start;
        int axis;  // 0 x, 1 y, 2 z: the coordinate that must grow (+) or shrink (-)
        int sign;
    };
    const Case cases[] = {
        {"ypos", rotateypos, {5, 0, 0}, 2, +1}, {"yneg", rotateyneg, {5, 0, 0}, 2, -1},
        {"zpos", rotatezpos, {5, 0, 0}, 1, +1}, {"zneg", rotatezneg, {5, 0, 0}, 1, -1},
        {"xpos", rotatexpos, {0, 0, 5}, 1, +1}, {"xneg", rotatexneg, {0, 0, 5}, 1, -1},
    };
    const point c{10, 20, -300};
    for (const Case& k : cases) {
        const point p{c.x + k.start.x, c.y + k.start.y, c.z + k.start.z};
        const obj t = after(k.op, 0.1f, onePoint(p, c));
        const float before[3] = {p.x, p.y, p.z};
        const float after[3] = {t.P[1].x, t.P[1].y, t.P[1].z};
        EXPECT_EQ(after[k.axis] > before[k.axis] ? 1 : -1, k.sign) << k.name;
        EXPECT_EQ(t.center.x, c.x) << k.name;
        const double r = std::hypot(after[0] - c.x, std::hypot(after[1] - c.y, after[2] - c.z));
        EXPECT_NEAR(r, 5.0, 1e-4) << k.name;
    }
}

TEST(Rotations, ThirdCoordinateUntouchedAndMinusSideTurns) {
    const obj t = after(rotatezpos, 0.2f, onePoint({-5, 0, 3.5f}));
    EXPECT_EQ(t.P[1].z, 3.5f);
    EXPECT_LT(t.P[1].y, 0.0f);  // theta = pi, plus a little: below the x axis
}

TEST(Rotations, ZeroAngleAndRoundTrips) {
    Random random;
    random.seedrandom(11);
    obj cube{};
    initcube(cube, random);
    const obj same = after(rotatezpos, 0, cube);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_NEAR(same.P[i].x, cube.P[i].x, 1e-4);
        EXPECT_NEAR(same.P[i].y, cube.P[i].y, 1e-4);
    }
    const float by = 0.28f;
    const obj pairs[] = {after(rotatexneg, by, after(rotatexpos, by, cube)),
                         after(rotateyneg, by, after(rotateypos, by, cube)),
                         after(rotatezneg, by, after(rotatezpos, by, cube))};
    for (const obj& back : pairs) {
        for (int i = 1; i <= 8; ++i) {
            EXPECT_NEAR(back.P[i].x, cube.P[i].x, 1e-3);
            EXPECT_NEAR(back.P[i].y, cube.P[i].y, 1e-3);
            EXPECT_NEAR(back.P[i].z, cube.P[i].z, 1e-3);
        }
    }
}

TEST(Rotations, EmptyObjectUnchanged) {
    obj o{};
    o.P[1] = {1, 2, 3};
    const obj t = after(rotatezpos, 1, o);
    EXPECT_EQ(t.P[1].x, 1.0f);
    EXPECT_EQ(t.P[1].y, 2.0f);
}

}  // namespace
}  // namespace demo3d
