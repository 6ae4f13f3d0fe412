// The six moves: one coordinate of every point and of the centre, by `move`.
#include "geometry/translations.h"

#include <gtest/gtest.h>

#include "geometry/builders.h"
#include "scene/random.h"

namespace demo3d {
namespace {

using Move = void (*)(obj&, float);

// What `step` by `move` makes of a copy of `object`.
obj after(Move step, float move, obj object) {
    // Works on its by-value copy, so the caller's object stays as it was and calls can be nested,
    // the inner one running first.
    step(object, move);
    return object;
}

TEST(Translations, EachMovesOneAxis) {
    struct Case {
        Move op;
        // The change expected in each coordinate when the move is 3.
        float dx, dy, dz;
    };
    const Case cases[] = {{moveup, 0, 3, 0},    {movedown, 0, -3, 0},   {moveleft, -3, 0, 0},
                          {moveright, 3, 0, 0}, {moveforward, 0, 0, 3}, {movebackward, 0, 0, -3}};
    Random random;
    random.seedrandom(5);
    obj cube{};
    initcube(cube, random);
    for (const Case& c : cases) {
        const obj moved = after(c.op, 3, cube);
        // Exact comparison holds because the cube's centre and corners are small whole numbers,
        // which floats add without rounding.
        EXPECT_EQ(moved.center.x, cube.center.x + c.dx);
        EXPECT_EQ(moved.center.y, cube.center.y + c.dy);
        EXPECT_EQ(moved.center.z, cube.center.z + c.dz);
        for (int i = 1; i <= 8; ++i) {
            EXPECT_EQ(moved.P[i].x, cube.P[i].x + c.dx);
            EXPECT_EQ(moved.P[i].y, cube.P[i].y + c.dy);
            EXPECT_EQ(moved.P[i].z, cube.P[i].z + c.dz);
        }
        // Points count from 1; a loop that began at slot 0 would shift it in the moveleft and
        // moveright cases.
        EXPECT_EQ(moved.P[0].x, cube.P[0].x);
    }
}

TEST(Translations, EmptyObjectMovesOnlyItsCentre) {
    // Zeroed, so numpoints is 0 and the centre starts at z 0.
    obj o{};
    o.P[1].z = 7;  // not part of an object with no points
    const obj moved = after(moveforward, 3, o);
    EXPECT_EQ(moved.center.z, 3.0f);
    EXPECT_EQ(moved.P[1].z, 7.0f);
}

TEST(Translations, NegativeMoveReversesAndBackAgainRestores) {
    Random random;
    random.seedrandom(8);
    obj cross{};
    initaxes(cross, random);
    EXPECT_EQ(after(moveforward, -3, cross).center.z, cross.center.z - 3);
    const obj back = after(movebackward, 3, after(moveforward, 3, cross));
    EXPECT_EQ(back.center.z, cross.center.z);
    // Cross points have fractions, such as -499.96, so adding and subtracting 3 may round; the
    // whole-numbered centre returns exactly.
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(back.P[i].z, cross.P[i].z, 1e-4);
}

}  // namespace
}  // namespace demo3d
