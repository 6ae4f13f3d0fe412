// Perspective projection: the worked examples, the view it projects by,
// truncation, points behind and in the viewer's plane, and the two-step line
// history.
#include "render/projection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace demo3d {
namespace {

class Projection : public ::testing::Test {
protected:
    // The view of a 640x480 screen.
    const View v{{0, 0, 601}, 400, 320, 239};

    screenpoint project(point p) const {
        obj o{};
        o.numpoints = 1;
        o.P[1] = p;
        calcobject(o, v);
        return o.SP[1];
    }
};

TEST_F(Projection, ScreenPositions) {
    struct Case {
        point p;
        Coord x, y;
    };
    const Case cases[] = {
        {{100, 50, -399}, 360, 219},
        {{-101, -50.5f, -399}, 280, 259},  // quotients -40.4 and -20.2 truncate toward zero
        {{99.75f, 0, -399}, 359, 239},     // 39.9 -> 39
        {{-99.75f, 0, -399}, 281, 239},    // -39.9 -> -39
        {{0, 0, -1000}, 320, 239},         // the centre is (320, halfy), not half of maxx
        {{10, 10, 700}, 280, 279},         // behind the viewer: through the centre to the other side
    };
    for (const Case& c : cases) {
        const screenpoint sp = project(c.p);
        EXPECT_EQ(sp.x, c.x) << c.p.x << "," << c.p.y << "," << c.p.z;
        EXPECT_EQ(sp.y, c.y) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
}

TEST(ProjectionView, EachPartOfTheViewCounts) {
    // The point (100, 50, -399) by other views; eye.x and eye.y are not read.
    struct Case {
        View v;
        Coord x, y;
    };
    const Case cases[] = {
        {{{0, 0, 601}, 400, 320, 239}, 360, 219},    {{{0, 0, 601}, 400, 100, 50}, 140, 30},  // another centre
        {{{0, 0, 601}, 800, 320, 239}, 400, 199},                                             // twice the scale
        {{{0, 0, 1601}, 400, 320, 239}, 340, 229},                                            // twice the depth
        {{{70, -30, 601}, 400, 320, 239}, 360, 219},
    };
    for (const Case& c : cases) {
        obj o{};
        o.numpoints = 1;
        o.P[1] = {100, 50, -399};
        calcobject(o, c.v);
        EXPECT_EQ(o.SP[1].x, c.x) << c.v.eye.z << " " << c.v.dvp << " " << c.v.centerx;
        EXPECT_EQ(o.SP[1].y, c.y) << c.v.eye.z << " " << c.v.dvp << " " << c.v.centery;
    }
}

TEST_F(Projection, NearAndInTheViewersPlaneStaysFarOff) {
    // Depth 0 has no quotient; almost 0 a huge one. Either way off the screen, on its side.
    const point cases[] = {{5, 5, 601}, {-5, -5, 601}, {5, -5, std::nextafter(601.0f, 0.0f)}, {0, 0, 601}};
    for (const point& p : cases) {
        const screenpoint sp = project(p);
        EXPECT_TRUE(sp.x < -100000 || sp.x > 100000 || sp.y < -100000 || sp.y > 100000) << p.x << "," << p.y;
        if (p.x > 0) {
            EXPECT_GT(sp.x, 640);
        } else if (p.x < 0) {
            EXPECT_LT(sp.x, 0);
        }
    }
}

TEST_F(Projection, LinesTakeTheirEndsAndKeepTheOldOnes) {
    obj o{};
    o.numpoints = 3;
    o.numlines = 2;
    o.P[1] = {100, 50, -399};
    o.P[2] = {-101, -50.5f, -399};
    o.P[3] = {0, 0, -399};
    o.L[1] = {1, 2, {1, 2}, {3, 4}};
    o.L[2] = {2, 3, {5, 6}, {7, 8}};
    calcobject(o, v);
    const obj once = o;
    EXPECT_EQ(once.oldL[1].SP1.x, 1);
    EXPECT_EQ(once.oldL[2].SP2.y, 8);
    EXPECT_EQ(once.L[1].SP1.x, 360);
    EXPECT_EQ(once.L[1].SP2.x, 280);
    EXPECT_EQ(once.L[2].SP1.y, once.L[1].SP2.y);  // a shared point, the same end
    calcobject(o, v);
    const obj& twice = o;
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(twice.oldL[k].SP1.x, twice.L[k].SP1.x);
        EXPECT_EQ(twice.oldL[k].SP2.y, twice.L[k].SP2.y);
    }
}

TEST_F(Projection, NoLinesLeavesLinesAlone) {
    obj o{};
    o.numpoints = 1;
    o.P[1] = {100, 50, -399};
    o.L[1].SP1 = {9, 9};
    o.oldL[1].SP1 = {7, 7};
    calcobject(o, v);
    const obj& p = o;
    EXPECT_EQ(p.L[1].SP1.x, 9);
    EXPECT_EQ(p.oldL[1].SP1.x, 7);
    EXPECT_EQ(p.SP[1].x, 360);
    EXPECT_EQ(p.SP[0].x, 0);
}

}  // namespace
}  // namespace demo3d
