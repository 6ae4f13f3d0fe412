// The star field: starting a star, its growing steps, truncation toward zero,
// positions far off the screen, and the start afresh after 500 moves.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/random.h"
#include "scene/state.h"
#include "stars/starfield.h"
#include "tests/support/randomstate.h"
#include "tests/support/surface.h"

namespace demo3d {
namespace {

class Stars : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene{};
        initvars();
    }
    int pixel(int x, int y) const { return screen.at(x, y); }
    testing::TestSurface screen;
};

TEST_F(Stars, StartOnTheRightOfTheCentreWithSpeedFive) {
    // Draws: x 470 (random(500) = 400), y 240 (random(300) = 150), a colour, speed 5.
    ASSERT_TRUE(testing::findRandomState(500, 400, [] {
        if (random(300) != 150) return false;
        random(14);
        return random(10) == 5;
    }));
    initstar(1);
    const starpoint& s = scene.star[1];
    EXPECT_EQ(s.x, 470.0f);
    EXPECT_EQ(s.y, 240.0f);
    EXPECT_EQ(s.movex, 0.5f);
    EXPECT_EQ(s.movey, 0.0f);
    EXPECT_EQ(s.moved, 0);
    EXPECT_EQ(pixel(470, 240), s.color);

    const double steps[] = {0.52500, 0.55125, 0.57881};
    const double xs[] = {470.525, 471.076, 471.655};
    const int columns[] = {470, 471, 471};
    for (int i = 0; i < 3; ++i) {
        movestars();
        EXPECT_NEAR(s.movex, steps[i], 1e-5);
        EXPECT_LT(s.movex, 0.5 * std::pow(1.05, i + 1));  // the float 1.05 is a little short
        EXPECT_NEAR(s.x, xs[i], 1e-3);
        EXPECT_EQ(s.y, 240.0f);
        EXPECT_EQ(pixel(columns[i], 240), s.color);
    }
    EXPECT_EQ(pixel(470, 240), 0);
}

TEST_F(Stars, StartOnTheCentrePointIsStill) {
    ASSERT_TRUE(testing::findRandomState(500, 250, [] { return random(300) == 150; }));
    initstar(2);
    EXPECT_EQ(scene.star[2].x, 320.0f);
    EXPECT_EQ(scene.star[2].y, 240.0f);
    EXPECT_EQ(scene.star[2].movex * 0, 0.0f);  // finite
    EXPECT_EQ(scene.star[2].movey, 0.0f);
}

TEST_F(Stars, TruncationTowardZero) {
    scene.star[3] = starpoint{-0.6f, 10, 9, 0, 0, 0};
    movestars();
    EXPECT_EQ(pixel(0, 10), 9);  // -0.6 is drawn in column 0
    scene.star[3] = starpoint{-1.0f, 20, 9, 0, 0, 0};
    movestars();
    EXPECT_EQ(pixel(0, 20), 0);  // -1 is off the screen
}

TEST_F(Stars, NeverStartedStarDrawsBlackAtTheOrigin) {
    movestars();
    for (int i = 1; i <= 200; ++i) EXPECT_EQ(scene.star[i].moved, 1);
    EXPECT_EQ(pixel(0, 0), 0);
}

TEST_F(Stars, FarOffPositionsLeaveTheScreenAlone) {
    // A star at the end of its life is some 8e11 pixels out: nothing on screen changes.
    scene.star[4] = starpoint{8e11f, -8e11f, 12, 3e10f, -3e10f, 400};
    for (int i = 0; i < 50; ++i) movestars();
    EXPECT_EQ(screen.lit(), 0);
}

TEST_F(Stars, StartAfreshWithThe501stMove) {
    seedrandom(77);
    initstar(5);
    for (int i = 0; i < 500; ++i) movestars();
    EXPECT_EQ(scene.star[5].moved, 500);
    movestars();
    EXPECT_EQ(scene.star[5].moved, 0);
    // Only its new start pixel is left of it.
    EXPECT_EQ(pixel(static_cast<int>(scene.star[5].x), static_cast<int>(scene.star[5].y)), scene.star[5].color);
    EXPECT_GE(scene.star[5].x, 70.0f);
    EXPECT_LE(scene.star[5].x, 569.0f);
    EXPECT_GE(scene.star[5].y, 90.0f);
    EXPECT_LE(scene.star[5].y, 389.0f);
}

}  // namespace
}  // namespace demo3d
