// The raster operations: lines clipped without changing their pixels, erase
// by overdraw, flood fill bounds, and text placement.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "display/framebuffer.h"

namespace demo3d::display {
namespace {

long count(const Framebuffer& fb, std::uint8_t color) {
    long n = 0;
    for (std::uint8_t p : fb.pixels()) n += p == color;
    return n;
}

TEST(Line, ClippingKeepsThePixelsOfTheWholeLine) {
    // The same lines drawn whole on a big screen and clipped on a small one
    // that sits inside it at (ox, oy).
    const Coord ox = 1500, oy = 1200;
    std::mt19937 gen(5);
    std::uniform_int_distribution<Coord> coord(-1400, 2000);
    for (int i = 0; i < 300; ++i) {
        const Coord x1 = coord(gen), y1 = coord(gen), x2 = coord(gen), y2 = coord(gen);
        Framebuffer big(3700, 3600), small(640, 480);
        drawLine(big, x1 + ox, y1 + oy, x2 + ox, y2 + oy, 7);
        drawLine(small, x1, y1, x2, y2, 7);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(small.at(x, y), big.at(static_cast<int>(x + ox), static_cast<int>(y + oy)))
                    << "line " << x1 << "," << y1 << " " << x2 << "," << y2 << " at " << x << "," << y;
    }
}

// The pixels of a line straight from its definition, in 128 bits: at step t
// along the major axis the minor offset is floor((2 t dm + n) / 2n).
std::vector<std::pair<int, int>> definedPixels(Coord x1, Coord y1, Coord x2, Coord y2, int width, int height) {
    using Wide = __int128;
    const bool xMajor = (x2 > x1 ? x2 - x1 : x1 - x2) >= (y2 > y1 ? y2 - y1 : y1 - y2);
    const Wide ma0 = xMajor ? x1 : y1, ma1 = xMajor ? x2 : y2;
    const Wide mi0 = xMajor ? y1 : x1, mi1 = xMajor ? y2 : x2;
    const Wide n = ma1 > ma0 ? ma1 - ma0 : ma0 - ma1, dm = mi1 > mi0 ? mi1 - mi0 : mi0 - mi1;
    const int majorSize = xMajor ? width : height, minorSize = xMajor ? height : width;
    std::vector<std::pair<int, int>> pixels;
    for (int major = 0; major < majorSize; ++major) {
        const Wide t = ma1 >= ma0 ? major - ma0 : ma0 - major;
        if (t < 0 || t > n) continue;
        const Wide k = n == 0 ? 0 : (2 * t * dm + n) / (2 * n);
        const Wide minor = mi1 >= mi0 ? mi0 + k : mi0 - k;
        if (minor < 0 || minor >= minorSize) continue;
        pixels.emplace_back(xMajor ? major : static_cast<int>(minor), xMajor ? static_cast<int>(minor) : major);
    }
    return pixels;
}

// Draws one line on a cleared raster and expects exactly the pixels of the
// definition; leaves the raster cleared.
void expectDefined(Framebuffer& fb, Coord x1, Coord y1, Coord x2, Coord y2) {
    drawLine(fb, x1, y1, x2, y2, 6);
    for (const auto& [x, y] : definedPixels(x1, y1, x2, y2, fb.width(), fb.height())) {
        ASSERT_EQ(fb.at(x, y), 6) << x1 << "," << y1 << " " << x2 << "," << y2 << " at " << x << "," << y;
        fb.set(x, y, 0);
    }
    ASSERT_EQ(count(fb, 0), long{fb.width()} * fb.height())
        << "more pixels than the line's: " << x1 << "," << y1 << " " << x2 << "," << y2;
}

TEST(Line, OnTheScreenEveryDirectionAndLength) {
    // Every direction and length up to 20 steps, in every octant.
    Framebuffer small(64, 64);
    for (Coord dx = -20; dx <= 20; ++dx) {
        for (Coord dy = -20; dy <= 20; ++dy) expectDefined(small, 32, 32, 32 + dx, 32 + dy);
    }
    // Across the whole screen, along its edges and corner to corner.
    Framebuffer screen(640, 480);
    const Coord lines[][4] = {{0, 0, 639, 479}, {639, 0, 0, 479},   {0, 0, 639, 0}, {639, 479, 0, 479},
                              {0, 479, 0, 0},   {639, 0, 639, 479}, {0, 0, 639, 1}, {1, 479, 0, 0}};
    for (const auto& l : lines) expectDefined(screen, l[0], l[1], l[2], l[3]);
    // Lengths on both sides of the one where the stepping changes its arithmetic.
    Framebuffer big(1100, 1100);
    for (Coord n = 1020; n <= 1027; ++n) {
        for (Coord dm : {Coord{0}, Coord{1}, n / 3, n / 2 + 1, n - 1, n}) {
            expectDefined(big, 3, 5, 3 + n, 5 + dm);
            expectDefined(big, 1090 - dm, 1095, 1090, 1095 - n);
        }
    }
}

TEST(Line, EndsNearAndFarSetThePixelsOfTheDefinition) {
    // Ends on the screen, just off it, and on both sides of every bound at
    // which the arithmetic of clipping changes.
    const Coord reach[] = {
        0, 1, 700, 5000, (Coord{1} << 28) - 1, Coord{1} << 28, (Coord{1} << 28) + 1, Coord{1} << 40, Coord{1} << 59};
    std::mt19937 gen(17);
    std::uniform_int_distribution<Coord> nearby(-40, 680);
    std::uniform_int_distribution<int> pick(0, std::size(reach) - 1);
    auto coordinate = [&] {
        if (gen() % 3 == 0) return nearby(gen);
        const Coord r = reach[pick(gen)] + nearby(gen) % 3;
        return gen() % 2 ? r : -r;
    };
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{640, 350}}) {
        Framebuffer fb(width, height);
        for (int i = 0; i < 3000; ++i) {
            const Coord x1 = coordinate(), y1 = coordinate(), x2 = coordinate(), y2 = coordinate();
            drawLine(fb, x1, y1, x2, y2, 6);
            for (const auto& [x, y] : definedPixels(x1, y1, x2, y2, width, height)) {
                ASSERT_EQ(fb.at(x, y), 6) << x1 << "," << y1 << " " << x2 << "," << y2 << " at " << x << "," << y;
                fb.set(x, y, 0);
            }
            ASSERT_EQ(count(fb, 0), long{width} * height)
                << "more pixels than the line's: " << x1 << "," << y1 << " " << x2 << "," << y2;
        }
    }
}

TEST(Line, FarEndsDrawWhatCrossesTheScreen) {
    const Coord far = Coord{1} << 40;
    struct Case {
        Coord x1, y1, x2, y2;
        long lit;
        int x, y;  // one pixel that must be lit
    };
    const Case cases[] = {
        {-far, 100, far, 100, 640, 320, 100},   // a whole row
        {300, far, 300, -far, 480, 300, 0},     // a whole column
        {-far, -far, far, far, 480, 479, 479},  // the diagonal
        {far, far, far + 5, -far, 0, 0, 0},     // wholly off the screen
        {-far, 5, -far + 1000, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Framebuffer fb(640, 480);
        drawLine(fb, c.x1, c.y1, c.x2, c.y2, 3);
        EXPECT_EQ(count(fb, 3), c.lit) << c.x1 << "," << c.y1;
        if (c.lit) {
            EXPECT_EQ(fb.at(c.x, c.y), 3);
        }
    }
    // Huge, as far as 64 bits go: no overflow, nothing wrong drawn.
    Framebuffer fb(640, 480);
    drawLine(fb, INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX, 5);
    EXPECT_EQ(fb.at(0, 0), 5);
    EXPECT_EQ(count(fb, 5), 480);
}

TEST(Line, BothEndsAndOnePixelPerMajorStep) {
    Framebuffer fb(640, 480);
    drawLine(fb, 10, 10, 20, 13, 2);
    EXPECT_EQ(fb.at(10, 10), 2);
    EXPECT_EQ(fb.at(20, 13), 2);
    EXPECT_EQ(count(fb, 2), 11);
    Framebuffer dot(640, 480);
    drawLine(dot, 5, 6, 5, 6, 1);
    EXPECT_EQ(count(dot, 1), 1);
}

TEST(Line, DrawingAgainInBlackErases) {
    std::mt19937 gen(9);
    std::uniform_int_distribution<Coord> coord(-3000, 3000);
    Framebuffer fb(640, 480);
    struct L {
        Coord x1, y1, x2, y2;
    };
    std::vector<L> lines;
    for (int i = 0; i < 200; ++i) lines.push_back({coord(gen), coord(gen), coord(gen), coord(gen)});
    for (std::size_t i = 0; i < lines.size(); ++i)
        drawLine(fb, lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2, static_cast<std::uint8_t>(1 + i % 15));
    EXPECT_GT(count(fb, 0), 0);
    for (const L& l : lines) drawLine(fb, l.x1, l.y1, l.x2, l.y2, 0);
    EXPECT_EQ(count(fb, 0), 640 * 480);
}

TEST(FloodFill, StaysInsideItsBorder) {
    Framebuffer fb(640, 480);
    drawRectangle(fb, 100, 100, 200, 150, 15);
    drawRectangle(fb, 120, 110, 130, 120, 15);  // an island inside
    fb.set(300, 300, 4);                        // outside, must stay
    floodFill(fb, 150, 140, 15, 1);
    EXPECT_EQ(fb.at(101, 101), 1);
    EXPECT_EQ(fb.at(199, 149), 1);
    EXPECT_EQ(fb.at(125, 115), 0);  // inside the island: not reachable
    EXPECT_EQ(fb.at(99, 99), 0);
    EXPECT_EQ(fb.at(300, 300), 4);
    EXPECT_EQ(count(fb, 1), 99 * 49 - 11 * 11);
}

TEST(FloodFill, SeedOnBorderOrOffScreenFillsNothing) {
    Framebuffer fb(640, 480);
    drawRectangle(fb, 0, 0, 639, 479, 15);
    floodFill(fb, 0, 0, 15, 1);
    floodFill(fb, -1, 5, 15, 1);
    floodFill(fb, 640, 5, 15, 1);
    EXPECT_EQ(count(fb, 1), 0);
}

TEST(FloodFill, FillOverTheFillColourEnds) {
    Framebuffer fb(64, 48);
    fb.set(10, 10, 1);
    floodFill(fb, 5, 5, 15, 1);
    EXPECT_EQ(count(fb, 1), 64 * 48);
}

TEST(Text, CellsFromItsCornerAndARecord) {
    Framebuffer fb(640, 480);
    drawText(fb, 92, 46, "AB", 11);
    long lit = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (fb.at(x, y) == 0) continue;
            ++lit;
            EXPECT_GE(x, 92);
            EXPECT_LT(x, 108);
            EXPECT_GE(y, 46);
            EXPECT_LT(y, 54);
        }
    EXPECT_GT(lit, 10);
    ASSERT_EQ(fb.texts().size(), 1u);
    EXPECT_EQ(fb.texts()[0].text, "AB");
    EXPECT_EQ(fb.texts()[0].left, 92);
    fb.clear();
    EXPECT_TRUE(fb.texts().empty());
}

TEST(Text, AtTheEndsOfTheCoordinatesIsOffScreen) {
    for (const auto& [left, top] :
         {std::pair{INT64_MAX - 3, Coord{10}}, std::pair{Coord{10}, INT64_MAX - 3}, std::pair{INT64_MIN, INT64_MIN}}) {
        Framebuffer fb(640, 480);
        drawText(fb, left, top, "abc", 15);
        EXPECT_EQ(count(fb, 15), 0) << left << ", " << top;
    }
}

TEST(Text, BlankAndClippedCharacters) {
    Framebuffer fb(640, 480);
    drawText(fb, 0, 0, "    ", 11);
    EXPECT_EQ(count(fb, 11), 0);
    drawText(fb, -4, -4, "\x01W", 11);  // a control character is a blank cell
    drawText(fb, 636, 476, "WW", 11);
    EXPECT_GT(count(fb, 11), 0);
}

}  // namespace
}  // namespace demo3d::display
