// Framebuffer to cells: the 4:3 fit, nothing lit ever lost, texts as characters.
#include "display/backends/terminal/cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace demo3d::display::term {
namespace {

struct FitCase {
    int cols, rows;
    double aspect;
    Layout expected;  // cols and rows are copied from the input
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.cols << "x" << c.rows << " aspect " << c.aspect; }

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, KeepsFourToThreeAndCentres) {
    const FitCase& c = GetParam();
    Layout e = c.expected;
    e.cols = c.cols;
    e.rows = c.rows;
    const Layout l = fitPicture(c.cols, c.rows, c.aspect);
    EXPECT_EQ(l.left, e.left);
    EXPECT_EQ(l.top, e.top);
    EXPECT_EQ(l.width, e.width);
    EXPECT_EQ(l.height, e.height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Fit,
                         ::testing::Values(
                             // wide terminal: full height, letterboxed left and right
                             FitCase{160, 50, 2.0, {0, 0, 13, 0, 133, 50}},
                             // narrow terminal: full width, bars above and below
                             FitCase{40, 50, 2.0, {0, 0, 0, 17, 40, 15}}, FitCase{40, 12, 2.0, {0, 0, 4, 0, 32, 12}},
                             // square cells from the terminal's pixel size
                             FitCase{200, 60, 1.0, {0, 0, 60, 0, 80, 60}}),
                         [](const auto& info) {
                             return std::to_string(info.param.cols) + "x" + std::to_string(info.param.rows);
                         });

Framebuffer screen(int w = 640, int h = 480) { return Framebuffer(w, h); }

int litCells(const CellGrid& g) {
    int n = 0;
    for (const Cell& c : g.cells()) n += !(c.ch == U' ' && c.bg == 0);
    return n;
}

// Where runs of cells that show something start along `line` (a row, or
// across = false a column), and where the last one ends.
std::vector<int> litAlong(const CellGrid& g, int line, bool across) {
    std::vector<int> runs;
    const int n = across ? g.layout().cols : g.layout().rows;
    bool before = false;
    int last = -1;
    for (int i = 0; i < n; ++i) {
        const Cell& c = across ? g.at(i, line) : g.at(line, i);
        const bool lit = (c.ch != U' ' && c.ch != U'\u2800') || (c.bg != 0 && c.bg != kAnyColor);
        if (lit && !before) runs.push_back(i);
        if (lit) last = i;
        before = lit;
    }
    runs.push_back(last);
    return runs;
}

// Past 640 sub-columns (480 sub-rows) a sub-cell covers less than a pixel:
// the picture must still spread over all of its cells, where braille puts it.
TEST(Cells, OnBigTerminalsQuadrantsPlaceLinesWhereBrailleDoes) {
    Framebuffer fb = screen();
    for (const int x : {0, 160, 320, 480, 639}) drawLine(fb, x, 0, x, 479, 10);
    for (const int y : {0, 120, 240, 360, 479}) drawLine(fb, 0, y, 639, y, 12);
    for (auto [cols, rows] : {std::pair{400, 150}, {700, 260}}) {
        SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
        const Layout layout = fitPicture(cols, rows, 2.0);
        CellGrid quadrants, braille;
        quadrants.build(fb, layout, Dots::quadrants);
        braille.build(fb, layout, Dots::braille);
        // Between the lines: a row at y = 60, a column at x = 80.
        const int row = layout.top + layout.height / 8, col = layout.left + layout.width / 8;
        for (const auto& [line, across] : {std::pair{row, true}, {col, false}}) {
            const std::vector<int> q = litAlong(quadrants, line, across), b = litAlong(braille, line, across);
            ASSERT_EQ(q.size(), 6u) << (across ? "columns" : "rows");
            ASSERT_EQ(b.size(), 6u);
            for (std::size_t i = 0; i < q.size(); ++i) EXPECT_LE(std::abs(q[i] - b[i]), 1) << "line " << i;
            EXPECT_EQ(q.back(), across ? layout.left + layout.width - 1 : layout.top + layout.height - 1);
        }
    }
}

TEST(Cells, SinglePixelSurvivesEveryScale) {
    for (auto [cols, rows] : {std::pair{40, 12}, {80, 24}, {160, 50}, {400, 120}}) {
        for (bool ega : {false, true}) {
            Framebuffer fb = screen(640, ega ? 350 : 480);
            fb.set(333, 201, 14);
            CellGrid g;
            g.build(fb, fitPicture(cols, rows, 2.0));
            EXPECT_EQ(litCells(g), 1) << cols << "x" << rows << (ega ? " ega" : "");
            bool yellow = false;
            for (const Cell& c : g.cells()) yellow |= c.fg == 14 && c.ch != U' ';
            EXPECT_TRUE(yellow);
        }
    }
}

TEST(Cells, OnePixelLineIsUnbrokenAtSmallSize) {
    Framebuffer fb = screen();
    drawLine(fb, 0, 100, 639, 100, 12);
    CellGrid g;
    const Layout l = fitPicture(40, 12, 2.0);
    g.build(fb, l);
    int row = -1;
    for (int r = 0; r < l.rows; ++r)
        if (g.at(l.left, r).fg == 12) row = r;
    ASSERT_GE(row, 0);
    for (int c = l.left; c < l.left + l.width; ++c) EXPECT_EQ(g.at(c, row).fg, 12) << c;
}

TEST(Cells, QuartersPickTheirShape) {
    // A 2x2-cell picture of a 4x4 framebuffer: one pixel per quarter.
    Framebuffer fb = screen(4, 4);
    Layout l{2, 2, 0, 0, 2, 2};
    fb.set(0, 0, 15);                  // cell (0,0): top left only
    fb.set(2, 0, 9), fb.set(3, 0, 9);  // cell (1,0): top half
    fb.set(0, 2, 2), fb.set(1, 3, 4);  // cell (0,1): two colours, no black
    fb.set(1, 2, 2), fb.set(0, 3, 4);
    fb.set(2, 2, 5), fb.set(3, 2, 5), fb.set(2, 3, 5), fb.set(3, 3, 5);  // cell (1,1): full
    CellGrid g;
    g.build(fb, l);
    EXPECT_EQ(g.at(0, 0), (Cell{U'\u2598', 15, 0}));
    EXPECT_EQ(g.at(1, 0), (Cell{U'\u2580', 9, 0}));
    const Cell mixed = g.at(0, 1);
    EXPECT_TRUE((mixed == Cell{U'\u2580', 2, 4}) || (mixed == Cell{U'\u2584', 4, 2})) << int(mixed.ch);
    EXPECT_EQ(g.at(1, 1), (Cell{U' ', kAnyColor, 5}));
}

TEST(Cells, ThinOutlineBeatsTheBandBesideIt) {
    // The title frame: white edge pixel, then a blue band.
    Framebuffer fb = screen();
    for (int y = 0; y < 480; ++y) {
        fb.set(0, y, 15);
        for (int x = 1; x < 8; ++x) fb.set(x, y, 1);
    }
    CellGrid g;
    const Layout l = fitPicture(80, 24, 2.0);
    g.build(fb, l);
    const Cell edge = g.at(l.left, 10);
    EXPECT_TRUE(edge.fg == 15 || edge.bg == 15);
}

TEST(Cells, TextsAreCharactersCentredWithTheirBlanks) {
    Framebuffer fb = screen();
    const std::string body = "  to you,  a  copy        ";
    // Centred on x 319 as outtextxy does: left = 319 - 4n.
    drawText(fb, 319 - 4 * static_cast<Coord>(body.size()), 200, body, 11);
    drawText(fb, 319 - 8, 300, "by", 9);
    CellGrid g;
    const Layout l = fitPicture(160, 50, 2.0);
    g.build(fb, l);
    // Find "to you," on the grid.
    int row = -1, first = -1;
    for (int r = 0; r < l.rows && row < 0; ++r) {
        for (int c = 0; c + 7 <= l.cols; ++c) {
            std::string seen;
            for (int k = 0; k < 7; ++k) seen += static_cast<char>(g.at(c + k, r).ch);
            if (seen == "to you,") {
                row = r;
                first = c;
                break;
            }
        }
    }
    ASSERT_GE(row, 0);
    // The text starts two blanks before its first letter and is centred on
    // the picture's middle, trailing blanks included.
    const int start = first - 2;
    const double middle = l.left + l.width * (319.5 / 640.0);
    EXPECT_NEAR(start + body.size() / 2.0, middle, 1.0);
    for (std::size_t i = 0; i < body.size(); ++i) {
        const Cell& c = g.at(start + static_cast<int>(i), row);
        EXPECT_EQ(c.ch, static_cast<char32_t>(body[i])) << i;
        if (body[i] != ' ') {
            EXPECT_EQ(c.fg, 11);
        }
        EXPECT_EQ(c.bg, 0);
    }
    // No block remnants of the glyphs anywhere.
    for (const Cell& c : g.cells()) EXPECT_TRUE(c.ch < 0x2580 || c.ch > 0x259F);
}

TEST(Cells, TextsOnOneRowAtSmallSizesMoveApart) {
    Framebuffer fb = screen();
    for (int i = 0; i < 16; ++i) drawText(fb, 100, 53 + 23 * i, "line" + std::to_string(i), 11);
    CellGrid g;
    const Layout l = fitPicture(40, 12, 2.0);
    g.build(fb, l);
    int shown = 0;
    for (int r = 0; r < l.rows; ++r)
        for (int c = 0; c < l.cols; ++c) shown += g.at(c, r).ch == U'l';
    EXPECT_EQ(shown, 12);  // one text a row, as many as there are rows
}

}  // namespace
}  // namespace demo3d::display::term
