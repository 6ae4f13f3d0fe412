// The six moves: one coordinate of every point and of the centre, by `move`.
#include <gtest/gtest.h>

#include "scene/random.h"
#include "geometry/builders.h"
#include "geometry/translations.h"
#include "scene/state.h"

namespace demo3d {
namespace {

// What `step` makes of a copy of `object`.
obj after(void (*step)(obj&), obj object) {
    step(object);
    return object;
}

TEST(Translations, EachMovesOneAxis) {
    struct Case {
        void (*op)(obj&);
        float dx, dy, dz;
    };
    const Case cases[] = {{moveup, 0, 3, 0},   {movedown, 0, -3, 0},   {moveleft, -3, 0, 0},
                          {moveright, 3, 0, 0}, {moveforward, 0, 0, 3}, {movebackward, 0, 0, -3}};
    scene.move = 3;
    seedrandom(5);
    obj cube{};
    initcube(cube);
    for (const Case& c : cases) {
        const obj moved = after(c.op, cube);
        EXPECT_EQ(moved.center.x, cube.center.x + c.dx);
        EXPECT_EQ(moved.center.y, cube.center.y + c.dy);
        EXPECT_EQ(moved.center.z, cube.center.z + c.dz);
        for (int i = 1; i <= 8; ++i) {
            EXPECT_EQ(moved.P[i].x, cube.P[i].x + c.dx);
            EXPECT_EQ(moved.P[i].y, cube.P[i].y + c.dy);
            EXPECT_EQ(moved.P[i].z, cube.P[i].z + c.dz);
        }
        EXPECT_EQ(moved.P[0].x, cube.P[0].x);
    }
}

TEST(Translations, EmptyObjectMovesOnlyItsCentre) {
    scene.move = 3;
    obj o{};
    o.P[1].z = 7;  // not part of an object with no points
    const obj moved = after(moveforward, o);
    EXPECT_EQ(moved.center.z, 3.0f);
    EXPECT_EQ(moved.P[1].z, 7.0f);
}

TEST(Translations, NegativeMoveReversesAndBackAgainRestores) {
    seedrandom(8);
    obj cross{};
    initaxes(cross);
    scene.move = -3;
    EXPECT_EQ(after(moveforward, cross).center.z, cross.center.z - 3);
    scene.move = 3;
    const obj back = after(movebackward, after(moveforward, cross));
    EXPECT_EQ(back.center.z, cross.center.z);
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(back.P[i].z, cross.P[i].z, 1e-4);
}

}  // namespace
}  // namespace demo3d
