// The graphics operations: start-up resets, text justification, clipping.
#include "display/graphics.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <vector>

#include "pages/setupgraphics.h"

namespace demo3d {
namespace {

using namespace display;

// Graphics started, as the program starts it.
Graphics started() {
    Graphics g(true, false);
    setupgraphics(g);
    return g;
}

TEST(Graphics, StartingAgainClearsAndResets) {
    Graphics g = started();
    g.setcolor(4);
    g.settextjustify(1, 1);
    g.line(0, 0, 100, 0);
    g.outtextxy(300, 300, "X");
    int driver = DETECT, mode;
    g.initgraph(&driver, &mode, ".\\drivers");
    EXPECT_EQ(g.graphresult(), grOk);
    EXPECT_EQ(driver, VGA);
    EXPECT_EQ(mode, VGAHI);
    EXPECT_EQ(g.screen()->at(50, 0), 0);
    EXPECT_TRUE(g.screen()->texts().empty());
    // Default colour is white, and text starts at its point (left, top).
    g.line(0, 5, 0, 5);
    EXPECT_EQ(g.screen()->at(0, 5), 15);
    g.outtextxy(200, 100, "A");
    EXPECT_EQ(g.screen()->texts()[0].left, 200);
    EXPECT_EQ(g.screen()->texts()[0].top, 100);
    g.setgraphmode(g.getgraphmode());
    EXPECT_EQ(g.screen()->at(0, 5), 0);
}

TEST(Graphics, CentredTextReachesFourPixelsPerCharacterEachSide) {
    struct Case {
        const char* text;
        long left, top;
    };
    const Case cases[] = {{"by", 319 - 8, 159 - 4}, {"Press any key to begin", 319 - 88, 368 - 4}, {"", 319, 155}};
    for (const Case& c : cases) {
        Graphics g = started();
        g.settextjustify(1, 1);
        g.outtextxy(319, c.top + 4, c.text);
        ASSERT_EQ(g.screen()->texts().size(), 1u);
        EXPECT_EQ(g.screen()->texts()[0].left, c.left) << c.text;
        EXPECT_EQ(g.screen()->texts()[0].top, c.top) << c.text;
    }
}

TEST(Graphics, OffScreenDrawingIsIgnored) {
    Graphics g = started();
    g.putpixel(-1, 0, 3);
    g.putpixel(640, 0, 3);
    g.putpixel(0, 480, 3);
    g.putpixel(5, 5, 3 + 16);  // colour numbers wrap to the 16 there are
    long lit = 0;
    for (std::uint8_t p : g.screen()->pixels()) lit += p != 0;
    EXPECT_EQ(lit, 1);
    EXPECT_EQ(g.screen()->at(5, 5), 3);
}

// The screen's calls for many pixels or lines at once draw what one call each
// would, and the screen counts as changed exactly when a pixel changed.
TEST(Graphics, ManyAtOnceAsOneAtATime) {
    const Pixel pixels[] = {
        {5, 5, 3},     {-1, 0, 4}, {640, 0, 4}, {0, 480, 4}, {6, 5, 2 + 16}, {5, 5, 9}, {Coord{1} << 40, 7, 1},
        {639, 479, 12}};
    lineseg segments[3] = {};
    segments[0].SP1 = {0, 0}, segments[0].SP2 = {639, 479};
    segments[1].SP1 = {-50, 20}, segments[1].SP2 = {700, 30};
    segments[2].SP1 = {320, 240}, segments[2].SP2 = {320, 240};

    Graphics g = started();
    for (const Pixel& p : pixels) g.putpixel(p.x, p.y, p.color);
    g.setcolor(6);
    for (const lineseg& l : segments) g.line(l.SP1.x, l.SP1.y, l.SP2.x, l.SP2.y);
    const std::vector<std::uint8_t> oneAtATime = g.screen()->pixels();

    g = started();
    g.putPixels(pixels, static_cast<int>(std::size(pixels)));
    g.setcolor(6);
    g.drawLines(segments, static_cast<int>(std::size(segments)));
    EXPECT_EQ(g.screen()->pixels(), oneAtATime);

    const std::uint64_t before = g.screen()->version();
    const Pixel same[] = {{5, 5, 9}, {6, 5, 2}, {-3, 2, 5}, {2, -3, 5}, {639, 479, 6 + 32}};
    g.putPixels(same, static_cast<int>(std::size(same)));
    EXPECT_EQ(g.screen()->version(), before);
    const Pixel black[] = {{5, 5, 0}};
    g.putPixels(black, 1);
    EXPECT_GT(g.screen()->version(), before);
    EXPECT_EQ(g.screen()->at(5, 5), 0);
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
    const Case cases[] = {{1, 1, kMin, 10},     {2, 2, kMin + 3, 10}, {0, 2, kMax - 3, 10},
                          {0, 2, 10, kMax - 3}, {0, 0, 10, kMin},     {1, 1, kMax, kMin}};
    for (const Case& c : cases) {
        Graphics g = started();
        g.settextjustify(c.horiz, c.vert);
        g.outtextxy(c.x, c.y, "text");
        long lit = 0;
        for (std::uint8_t p : g.screen()->pixels()) lit += p != 0;
        EXPECT_EQ(lit, 0) << c.x << ", " << c.y;
    }
}

TEST(Graphics, ResultIsReadOnce) {
    Graphics g(false, false);  // no display to start on
    int driver = DETECT, mode;
    g.initgraph(&driver, &mode, ".\\drivers");
    EXPECT_LT(g.graphresult(), 0);
    EXPECT_EQ(g.graphresult(), grOk);
}

}  // namespace
}  // namespace demo3d
