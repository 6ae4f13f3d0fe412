// The star field: starting a star, its growing steps, truncation toward zero,
// positions far off the screen, and the start afresh after 500 moves.
#include "stars/starfield.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scene/random.h"
#include "scene/state.h"
#include "tests/support/randomstate.h"
#include "tests/support/surface.h"

namespace demo3d {
namespace {

class StarField : public ::testing::Test {
protected:
    int pixel(int x, int y) const { return screen.at(x, y); }
    void move() { movestars(star, random, screen); }

    Stars star{};
    Random random;
    testing::TestSurface screen;
};

TEST_F(StarField, StartOnTheRightOfTheCentreWithSpeedFive) {
    // Draws: x 470 (random(500) = 400), y 240 (random(300) = 150), a colour, speed 5.
    ASSERT_TRUE(testing::findRandomState(random, 500, 400, [](Random& r) {
        if (r.random(300) != 150) return false;
        r.random(14);
        return r.random(10) == 5;
    }));
    initstar(star, 1, random, screen);
    const starpoint& s = star[1];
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
        move();
        EXPECT_NEAR(s.movex, steps[i], 1e-5);
        EXPECT_LT(s.movex, 0.5 * std::pow(1.05, i + 1));  // the float 1.05 is a little short
        EXPECT_NEAR(s.x, xs[i], 1e-3);
        EXPECT_EQ(s.y, 240.0f);
        EXPECT_EQ(pixel(columns[i], 240), s.color);
    }
    EXPECT_EQ(pixel(470, 240), 0);
}

TEST_F(StarField, StartOnTheCentrePointIsStill) {
    ASSERT_TRUE(testing::findRandomState(random, 500, 250, [](Random& r) { return r.random(300) == 150; }));
    initstar(star, 2, random, screen);
    EXPECT_EQ(star[2].x, 320.0f);
    EXPECT_EQ(star[2].y, 240.0f);
    EXPECT_EQ(star[2].movex * 0, 0.0f);  // finite
    EXPECT_EQ(star[2].movey, 0.0f);
}

TEST_F(StarField, TruncationTowardZero) {
    star[3] = starpoint{-0.6f, 10, 9, 0, 0, 0};
    move();
    EXPECT_EQ(pixel(0, 10), 9);  // -0.6 is drawn in column 0
    star[3] = starpoint{-1.0f, 20, 9, 0, 0, 0};
    move();
    EXPECT_EQ(pixel(0, 20), 0);  // -1 is off the screen
}

TEST_F(StarField, NeverStartedStarDrawsBlackAtTheOrigin) {
    move();
    for (int i = 1; i <= 200; ++i) EXPECT_EQ(star[i].moved, 1);
    EXPECT_EQ(pixel(0, 0), 0);
    EXPECT_EQ(random.state(), 0u);  // no star started, nothing drawn from the generator
}

TEST_F(StarField, FarOffPositionsLeaveTheScreenAlone) {
    // A star at the end of its life is some 8e11 pixels out: nothing on screen changes.
    star[4] = starpoint{8e11f, -8e11f, 12, 3e10f, -3e10f, 400};
    for (int i = 0; i < 50; ++i) move();
    EXPECT_EQ(screen.lit(), 0);
}

TEST_F(StarField, StartAfreshWithThe501stMove) {
    random.seedrandom(77);
    initstar(star, 5, random, screen);
    for (int i = 0; i < 500; ++i) move();
    EXPECT_EQ(star[5].moved, 500);
    move();
    EXPECT_EQ(star[5].moved, 0);
    // Only its new start pixel is left of it.
    EXPECT_EQ(pixel(static_cast<int>(star[5].x), static_cast<int>(star[5].y)), star[5].color);
    EXPECT_GE(star[5].x, 70.0f);
    EXPECT_LE(star[5].x, 569.0f);
    EXPECT_GE(star[5].y, 90.0f);
    EXPECT_LE(star[5].y, 389.0f);
}

}  // namespace
}  // namespace demo3d
