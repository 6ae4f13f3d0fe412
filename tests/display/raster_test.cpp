// The framebuffer's raster operations: its lines clipped without changing
// their pixels (the line's own cases are the routines' tests), flood fill
// bounds, and text placement.
#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "display/framebuffer.h"

namespace demo3d::display {
namespace {

// Exact matches over the whole screen, so a stray pixel anywhere changes the result.
long count(const Framebuffer& fb, std::uint8_t color) {
    long n = 0;
    for (std::uint8_t p : fb.pixels()) n += p == color;
    return n;
}

TEST(Line, ClippingKeepsThePixelsOfTheWholeLine) {
    // The same lines drawn whole on a big screen and clipped on a small one
    // that sits inside it at (ox, oy).
    const Coord ox = 1500, oy = 1200;
    // The fixed seed repeats the same lines on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 gen(5);
    std::uniform_int_distribution<Coord> coord(-1400, 2000);
    for (int i = 0; i < 300; ++i) {
        const Coord x1 = coord(gen), y1 = coord(gen), x2 = coord(gen), y2 = coord(gen);
        // Both screens start afresh for each line, so an earlier line cannot hide a missing pixel.
        Framebuffer big(3700, 3600), small(640, 480);
        drawLine(big, x1 + ox, y1 + oy, x2 + ox, y2 + oy, 7);
        drawLine(small, x1, y1, x2, y2, 7);
        // The small screen's last pixel (639, 479) maps to (2139, 1679), well inside the big one.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(small.at(x, y), big.at(static_cast<int>(x + ox), static_cast<int>(y + oy)))
                    << "line " << x1 << "," << y1 << " " << x2 << "," << y2 << " at " << x << "," << y;
    }
}

TEST(Line, BothEndsAndOnePixelPerMajorStep) {
    Framebuffer fb(640, 480);
    drawLine(fb, 10, 10, 20, 13, 2);
    EXPECT_EQ(fb.at(10, 10), 2);
    EXPECT_EQ(fb.at(20, 13), 2);
    // x runs from 10 to 20, which is 11 columns with both ends, while y rises only 3: one pixel
    // per column.
    EXPECT_EQ(count(fb, 2), 11);
    Framebuffer dot(640, 480);
    drawLine(dot, 5, 6, 5, 6, 1);
    EXPECT_EQ(count(dot, 1), 1);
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
    // Inside the border lie x 101 to 199 and y 101 to 149, 99 * 49 = 4851 pixels. The island with
    // its own border takes 11 * 11 = 121, leaving 4730.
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
    // Nothing has the border colour 15, so only the screen's edges bound the fill. The pixel set
    // beforehand counts too: 64 * 48 = 3072.
    EXPECT_EQ(count(fb, 1), 64 * 48);
}

TEST(Text, CellsFromItsCornerAndARecord) {
    Framebuffer fb(640, 480);
    // Two cells of 8 by 8 pixels: x from 92 up to 108 and y from 46 up to 54, ends excluded.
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
    // Adding a cell's 8 pixels to INT64_MAX - 3 would overflow.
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
    // The first W keeps only its top left 4 by 4 pixels; the second starts at x 644, wholly off
    // the screen.
    drawText(fb, 636, 476, "WW", 11);
    EXPECT_GT(count(fb, 11), 0);
}

}  // namespace
}  // namespace demo3d::display
