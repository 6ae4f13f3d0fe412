// The graphics operations: start-up resets, text justification, clipping.
#include <gtest/gtest.h>

#include <limits>

#include "screens/display/graphics.h"
#include "screens/display/host.h"
#include "tests/support/testhost.h"

namespace demo3d {
namespace {

const display::Framebuffer& screen() { return *display::currentScreen(); }

TEST(Graphics, StartingAgainClearsAndResets) {
    testing::startGraphics();
    setcolor(4);
    settextjustify(1, 1);
    line(0, 0, 100, 0);
    outtextxy(300, 300, "X");
    int driver = DETECT, mode;
    initgraph(&driver, &mode, ".\\drivers");
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(driver, VGA);
    EXPECT_EQ(mode, VGAHI);
    EXPECT_EQ(screen().at(50, 0), 0);
    EXPECT_TRUE(screen().texts().empty());
    // Default colour is white, and text starts at its point (left, top).
    line(0, 5, 0, 5);
    EXPECT_EQ(screen().at(0, 5), 15);
    outtextxy(200, 100, "A");
    EXPECT_EQ(screen().texts()[0].left, 200);
    EXPECT_EQ(screen().texts()[0].top, 100);
    setgraphmode(getgraphmode());
    EXPECT_EQ(screen().at(0, 5), 0);
}

TEST(Graphics, CentredTextReachesFourPixelsPerCharacterEachSide) {
    struct Case {
        const char* text;
        long left, top;
    };
    const Case cases[] = {{"by", 319 - 8, 159 - 4}, {"Press any key to begin", 319 - 88, 368 - 4}, {"", 319, 155}};
    for (const Case& c : cases) {
        testing::startGraphics();
        settextjustify(1, 1);
        outtextxy(319, c.top + 4, c.text);
        ASSERT_EQ(screen().texts().size(), 1u);
        EXPECT_EQ(screen().texts()[0].left, c.left) << c.text;
        EXPECT_EQ(screen().texts()[0].top, c.top) << c.text;
    }
}

TEST(Graphics, OffScreenDrawingIsIgnored) {
    testing::startGraphics();
    putpixel(-1, 0, 3);
    putpixel(640, 0, 3);
    putpixel(0, 480, 3);
    putpixel(5, 5, 3 + 16);  // colour numbers wrap to the 16 there are
    long lit = 0;
    for (std::uint8_t p : screen().pixels()) lit += p != 0;
    EXPECT_EQ(lit, 1);
    EXPECT_EQ(screen().at(5, 5), 3);
}

// Positions at the ends of the coordinate type: off the screen, and no sum
// for a justification or a character cell may overflow (the sanitizers check).
TEST(Graphics, TextAtTheEndsOfTheCoordinatesIsOffScreen) {
    constexpr Coord kMin = std::numeric_limits<Coord>::min();
    constexpr Coord kMax = std::numeric_limits<Coord>::max();
    struct Case {
        int horiz, vert;
        Coord x, y;
    };
    const Case cases[] = {{1, 1, kMin, 10}, {2, 2, kMin + 3, 10}, {0, 2, kMax - 3, 10},
                          {0, 2, 10, kMax - 3}, {0, 0, 10, kMin}, {1, 1, kMax, kMin}};
    for (const Case& c : cases) {
        testing::startGraphics();
        settextjustify(c.horiz, c.vert);
        outtextxy(c.x, c.y, "text");
        long lit = 0;
        for (std::uint8_t p : screen().pixels()) lit += p != 0;
        EXPECT_EQ(lit, 0) << c.x << ", " << c.y;
    }
}

TEST(Graphics, ResultIsReadOnce) {
    testing::hostWithoutDisplay();
    int driver = DETECT, mode;
    initgraph(&driver, &mode, ".\\drivers");
    EXPECT_LT(graphresult(), 0);
    EXPECT_EQ(graphresult(), grOk);
}

}  // namespace
}  // namespace demo3d
