// Lines on an indexed raster, and the Canvas that draws with them: exactly the
// pixels of the line's definition however far off its ends lie, erasing by
// drawing again in colour 0, and colours as colour numbers.
#include "render/canvas.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "render/drawing.h"
#include "render/raster.h"
#include "tests/support/lineoracle.h"

namespace demo3d {
namespace {

using testing::definedPixels;

long count(const Canvas& canvas, int color) {
    long n = 0;
    for (std::uint8_t p : canvas.pixels()) n += p == color;
    return n;
}

// Draws one line on an empty canvas, expects exactly the pixels of the
// definition, and that drawing it again in colour 0 leaves the canvas empty.
void expectDefined(Canvas& canvas, Coord x1, Coord y1, Coord x2, Coord y2) {
    canvas.setcolor(6);
    canvas.line(x1, y1, x2, y2);
    const auto defined = definedPixels(x1, y1, x2, y2, canvas.width(), canvas.height());
    for (const auto& [x, y] : defined)
        ASSERT_EQ(canvas.at(x, y), 6) << x1 << "," << y1 << " " << x2 << "," << y2 << " at " << x << "," << y;
    ASSERT_EQ(count(canvas, 6), static_cast<long>(defined.size()))
        << "more pixels than the line's: " << x1 << "," << y1 << " " << x2 << "," << y2;
    canvas.setcolor(0);
    canvas.line(x1, y1, x2, y2);
    for (const auto& [x, y] : defined)
        ASSERT_EQ(canvas.at(x, y), 0) << "not erased: " << x1 << "," << y1 << " " << x2 << "," << y2;
}

TEST(Raster, OnTheScreenEveryDirectionAndLength) {
    // Every direction and length up to 20 steps, in every octant.
    Canvas small(64, 64);
    for (Coord dx = -20; dx <= 20; ++dx) {
        for (Coord dy = -20; dy <= 20; ++dy) expectDefined(small, 32, 32, 32 + dx, 32 + dy);
    }
    // Across the whole screen, along its edges and corner to corner.
    Canvas screen(640, 480);
    const Coord lines[][4] = {{0, 0, 639, 479}, {639, 0, 0, 479},   {0, 0, 639, 0}, {639, 479, 0, 479},
                              {0, 479, 0, 0},   {639, 0, 639, 479}, {0, 0, 639, 1}, {1, 479, 0, 0}};
    for (const auto& l : lines) expectDefined(screen, l[0], l[1], l[2], l[3]);
    // Lengths on both sides of the one where the stepping changes its arithmetic.
    Canvas big(1100, 1100);
    for (Coord n = 1020; n <= 1027; ++n) {
        for (Coord dm : {Coord{0}, Coord{1}, n / 3, n / 2 + 1, n - 1, n}) {
            expectDefined(big, 3, 5, 3 + n, 5 + dm);
            expectDefined(big, 1090 - dm, 1095, 1090, 1095 - n);
        }
    }
}

TEST(Raster, EndsNearAndFarSetThePixelsOfTheDefinition) {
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
        Canvas canvas(width, height);
        for (int i = 0; i < 3000; ++i) expectDefined(canvas, coordinate(), coordinate(), coordinate(), coordinate());
    }
}

TEST(Raster, FarEndsDrawWhatCrossesTheScreen) {
    const Coord far = Coord{1} << 40;
    constexpr Coord kMin = std::numeric_limits<Coord>::min(), kMax = std::numeric_limits<Coord>::max();
    struct Case {
        Coord x1, y1, x2, y2;
        long lit;
        int x, y;  // one pixel that must be lit
    };
    const Case cases[] = {
        {-far, 100, far, 100, 640, 320, 100},                              // a whole row
        {300, far, 300, -far, 480, 300, 0},                                // a whole column
        {-far, -far, far, far, 480, 479, 479},                             // the diagonal
        {kMin, kMin, kMax, kMax, 480, 0, 0},                               // as far as 64 bits go: no overflow
        {far, far, far + 5, -far, 0, 0, 0},                                // wholly off the screen
        {-far, 5, -far + 1000, 5, 0, 0, 0},    {-1, -1, -1, -1, 0, 0, 0},  // one pixel, off the screen
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> pixels(640 * 480, 0);
        const bool any = drawLine(Raster{pixels.data(), 640, 480}, c.x1, c.y1, c.x2, c.y2, 3);
        long lit = 0;
        for (std::uint8_t p : pixels) lit += p == 3;
        EXPECT_EQ(lit, c.lit) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        // Whether any of it landed, as the display counts a change.
        EXPECT_EQ(any, c.lit > 0) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        if (c.lit) {
            EXPECT_EQ(pixels[static_cast<std::size_t>(c.y) * 640 + c.x], 3);
        }
    }
}

TEST(Raster, DrawingAgainInBlackErasesOverOtherLines) {
    std::mt19937 gen(9);
    std::uniform_int_distribution<Coord> coord(-3000, 3000);
    Canvas canvas(640, 480);
    struct L {
        Coord x1, y1, x2, y2;
    };
    std::vector<L> lines;
    for (int i = 0; i < 200; ++i) lines.push_back({coord(gen), coord(gen), coord(gen), coord(gen)});
    for (std::size_t i = 0; i < lines.size(); ++i) {
        canvas.setcolor(static_cast<int>(1 + i % 15));
        canvas.line(lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2);
    }
    EXPECT_LT(count(canvas, 0), 640 * 480);
    canvas.setcolor(0);
    for (const L& l : lines) canvas.line(l.x1, l.y1, l.x2, l.y2);
    EXPECT_EQ(count(canvas, 0), 640 * 480);
}

TEST(Canvas, PixelsAndColoursAreColourNumbersOnTheCanvas) {
    Canvas canvas(64, 48);
    EXPECT_EQ(canvas.getmaxx(), 63);
    EXPECT_EQ(canvas.getmaxy(), 47);
    canvas.line(1, 1, 1, 1);  // in colour 15 until told otherwise
    EXPECT_EQ(canvas.at(1, 1), 15);
    canvas.setcolor(16 + 12);
    canvas.line(2, 2, 2, 2);
    EXPECT_EQ(canvas.at(2, 2), 12);
    struct Case {
        Coord x, y;
        int color;
    };
    const Case pixels[] = {{0, 0, 9},
                           {63, 47, 0x2A},
                           {-1, 5, 4},
                           {64, 5, 4},
                           {5, -1, 4},
                           {5, 48, 4},
                           {std::numeric_limits<Coord>::min(), 0, 4},
                           {0, std::numeric_limits<Coord>::max(), 4}};
    for (const Case& p : pixels) canvas.putpixel(p.x, p.y, p.color);
    EXPECT_EQ(canvas.at(0, 0), 9);
    EXPECT_EQ(canvas.at(63, 47), 10);
    EXPECT_EQ(count(canvas, 4), 0);  // the ones off the canvas
    EXPECT_EQ(canvas.pixels()[47 * 64 + 63], 10);
}

TEST(Canvas, AnObjectDrawnThenErasedLeavesItEmpty) {
    Canvas canvas(640, 480);
    obj o{};
    o.color = 13;
    o.numlines = 3;
    o.L[1] = {0, 0, {10, 10}, {600, 400}};
    o.L[2] = {0, 0, {-900, 240}, {900, 250}};
    o.L[3] = {0, 0, {320, 0}, {320, 0}};
    drawobject(o, canvas);
    EXPECT_EQ(canvas.at(320, 0), 13);
    EXPECT_EQ(canvas.at(10, 10), 13);
    EXPECT_EQ(canvas.at(0, 245), 13);  // halfway along: 5 rows of 10 down
    for (int k = 1; k <= 3; ++k) o.oldL[k] = o.L[k];
    eraseobject(o, canvas);
    EXPECT_EQ(count(canvas, 0), 640 * 480);
}

}  // namespace
}  // namespace demo3d
