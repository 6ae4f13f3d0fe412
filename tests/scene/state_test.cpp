// The scene state: its start values on both screens, the view the projection
// is given, and a reset that makes everything zero again.
#include "scene/state.h"

#include <gtest/gtest.h>

#include "tests/support/surface.h"

namespace demo3d {
namespace {

TEST(SceneState, StartValuesFollowTheScreen) {
    struct Case {
        int height;
        int maxy, halfy;
    };
    for (const Case& c : {Case{480, 479, 239}, Case{350, 349, 174}}) {
        Scene scene{};
        testing::TestSurface screen(640, c.height);
        initvars(scene, screen);
        EXPECT_EQ(scene.run, 1);
        EXPECT_EQ(scene.numobjects, 19);
        EXPECT_EQ(scene.eye.z, 601.0f);
        EXPECT_EQ(scene.dvp, 400.0f);
        EXPECT_EQ(scene.move, 3.0f);
        EXPECT_EQ(scene.maxx, 639);
        EXPECT_EQ(scene.maxy, c.maxy);
        EXPECT_EQ(scene.halfy, c.halfy);
        // What initvars does not set stays zero.
        EXPECT_EQ(scene.rotate, 0.0f);
        EXPECT_EQ(scene.object[1].numpoints, 0);
        EXPECT_EQ(scene.star[200].moved, 0);

        // The projection's centre is column 320, not half the last column.
        const View v = view(scene);
        EXPECT_EQ(v.eye.z, 601.0f);
        EXPECT_EQ(v.dvp, 400.0f);
        EXPECT_EQ(v.centerx, 320);
        EXPECT_EQ(v.centery, c.halfy);
    }
}

TEST(SceneState, OneAssignmentResetsEverything) {
    Scene scene{};
    testing::TestSurface screen;
    initvars(scene, screen);
    scene.object[kObjectSlots].color = 5;
    scene.star[kStars].x = 3;
    scene.rotate1[1] = 14;
    scene = Scene{};
    EXPECT_EQ(scene.run, 0);
    EXPECT_EQ(scene.numobjects, 0);
    EXPECT_EQ(scene.eye.z, 0.0f);
    EXPECT_EQ(scene.maxy, 0);
    EXPECT_EQ(scene.object[kObjectSlots].color, 0);
    EXPECT_EQ(scene.star[kStars].x, 0.0f);
    EXPECT_EQ(scene.rotate1[1], 0.0f);
}

}  // namespace
}  // namespace demo3d
