// The title and closing pages as cells, in both symbol modes and at several
// sizes: the frame alike on all four sides, the rule one thin row, the lines
// of a text block evenly spaced.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/backends/terminal/cells.h"
#include "pages/finalpage.h"
#include "pages/intropage.h"
#include "tests/support/testhost.h"

namespace demo3d::display::term {
namespace {

// The screen as the page leaves it for its key.
Framebuffer grab(void (*draw)(Graphics&, const Scene&), bool ega) {
    Program p = testing::startedProgram(ega);
    draw(p.graphics, p.scene);
    return *p.screen();
}

// The row on which `text` stands whole, or -1.
int rowOf(const CellGrid& g, const std::string& text) {
    const Layout& l = g.layout();
    const int n = static_cast<int>(text.size());
    for (int r = 0; r < l.rows; ++r)
        for (int c = 0; c + n <= l.cols; ++c) {
            bool same = true;
            for (int k = 0; k < n && same; ++k) same = g.at(c + k, r).ch == static_cast<char32_t>(text[k]);
            if (same) return r;
        }
    return -1;
}

struct PageCase {
    int cols, rows;
    bool ega;
    Dots dots;
    Glyphs glyphs = Glyphs::unicode;
};

std::string name(const PageCase& c) {
    static const char* const kGlyphs[] = {"", "Console", "DecLines", "Ascii"};
    return std::to_string(c.cols) + "x" + std::to_string(c.rows) + (c.ega ? "Ega" : "Vga") +
           (c.dots == Dots::braille ? "Braille" : "Quadrants") + kGlyphs[static_cast<int>(c.glyphs)];
}

void PrintTo(const PageCase& c, std::ostream* os) { *os << name(c); }

class Pages : public ::testing::TestWithParam<PageCase> {
protected:
    CellGrid build(const Framebuffer& fb) {
        CellGrid g;
        g.build(fb, fitPicture(GetParam().cols, GetParam().rows, 2.0), GetParam().dots, GetParam().glyphs, true);
        return g;
    }
};

// The frame's lines: along the top, down the sides, then the corners from
// the top left clockwise. Double lines where the font has them, single ones
// where only the DEC set has lines, ASCII where there are none.
std::vector<char32_t> frameLines(Glyphs glyphs) {
    switch (glyphs) {
        case Glyphs::lines:
            return {U'\u2500', U'\u2502', U'\u250C', U'\u2510', U'\u2518', U'\u2514'};
        case Glyphs::ascii:
            return {U'=', U'|', U'+', U'+', U'+', U'+'};
        default:
            return {U'\u2550', U'\u2551', U'\u2554', U'\u2557', U'\u255D', U'\u255A'};
    }
}

char32_t ruleLine(Glyphs glyphs) { return glyphs == Glyphs::ascii ? U'-' : U'\u2500'; }

void expectFrame(const CellGrid& g, Glyphs glyphs) {
    const Layout& l = g.layout();
    const int right = l.left + l.width - 1, bottom = l.top + l.height - 1;
    const std::vector<char32_t> f = frameLines(glyphs);
    auto cell = [&](int c, int r) { return g.at(c, r); };
    // White lines on the blue band, the same cell all along each side, the
    // same lines on opposite sides, joined at the corners.
    for (int c = l.left + 1; c < right; ++c) {
        EXPECT_EQ(cell(c, l.top), (Cell{f[0], 15, 1})) << c;
        EXPECT_EQ(cell(c, bottom), (Cell{f[0], 15, 1})) << c;
    }
    for (int r = l.top + 1; r < bottom; ++r) {
        EXPECT_EQ(cell(l.left, r), (Cell{f[1], 15, 1})) << r;
        EXPECT_EQ(cell(right, r), (Cell{f[1], 15, 1})) << r;
    }
    EXPECT_EQ(cell(l.left, l.top), (Cell{f[2], 15, 1}));
    EXPECT_EQ(cell(right, l.top), (Cell{f[3], 15, 1}));
    EXPECT_EQ(cell(right, bottom), (Cell{f[4], 15, 1}));
    EXPECT_EQ(cell(l.left, bottom), (Cell{f[5], 15, 1}));
    // Nothing of the frame's pixels left over as dots or blocks inside it.
    for (int r = l.top + 1; r < bottom; ++r)
        for (int c = l.left + 1; c < right; ++c) {
            const Cell& x = cell(c, r);
            EXPECT_EQ(x.bg, 0) << c << "," << r;
            EXPECT_TRUE(x.ch < 0x2580 || x.ch > 0x28FF) << c << "," << r << " " << int(x.ch);
        }
}

TEST_P(Pages, TitlePageFramed) {
    const Framebuffer fb = grab(intropage, GetParam().ega);
    const CellGrid g = build(fb);
    expectFrame(g, GetParam().glyphs);
    int last = -1;
    for (const TextRun& t : fb.texts()) {
        const int row = rowOf(g, t.text);
        EXPECT_GT(row, last) << t.text;  // all shown, in their order
        last = row;
    }
}

TEST_P(Pages, ClosingPageBlocksEvenlySpaced) {
    const Framebuffer fb = grab(finalpage, GetParam().ega);
    const CellGrid g = build(fb);
    const Layout& l = g.layout();
    expectFrame(g, GetParam().glyphs);
    const int heading = rowOf(g, "MARKETING ANNOUNCEMENT");
    std::vector<int> body, maker;
    for (const char* line : kBodyLines) body.push_back(rowOf(g, line));
    for (const char* line : kMakerLines) maker.push_back(rowOf(g, line));
    ASSERT_GT(heading, l.top);
    for (const std::vector<int>* block : {&body, &maker}) {
        const std::vector<int>& rows = *block;
        ASSERT_GE(rows[0], 0);
        for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i] - rows[i - 1], rows[1] - rows[0]) << i;
        EXPECT_GT(rows[1], rows[0]);
        // Where the block was: its middle within a row of the pixels' middle.
        const TextRun* first = nullptr;
        const TextRun* lastRun = nullptr;
        for (const TextRun& t : fb.texts())
            if (t.text == (block == &body ? kBodyLines[0] : kMakerLines[0])) first = &t;
        for (const TextRun& t : fb.texts())
            if (t.text == (block == &body ? kBodyLines[9] : kMakerLines[2])) lastRun = &t;
        ASSERT_TRUE(first && lastRun);
        const double middle = (first->top + lastRun->top + 8) / 2.0 * l.height / fb.height() + l.top;
        EXPECT_NEAR((rows.front() + rows.back() + 1) / 2.0, middle, 1.0);
    }
    EXPECT_LT(heading, body[0]);
    EXPECT_LT(body.back(), maker[0]);
    // The rule: one row of thin line cells in its colour, between the heading
    // and the body, as wide as it was.
    int ruleRow = -1, cells = 0;
    for (int r = l.top + 1; r < l.top + l.height - 1; ++r)
        for (int c = l.left + 1; c < l.left + l.width - 1; ++c)
            if (g.at(c, r).ch == ruleLine(GetParam().glyphs)) {
                EXPECT_EQ(g.at(c, r).fg, 9);
                if (ruleRow < 0) ruleRow = r;
                EXPECT_EQ(r, ruleRow);
                ++cells;
            }
    EXPECT_GT(ruleRow, heading);
    EXPECT_LT(ruleRow, body[0]);
    EXPECT_NEAR(cells, 101.0 * l.width / 640, 1.5);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Pages,
    ::testing::Values(PageCase{160, 50, false, Dots::quadrants}, PageCase{160, 50, false, Dots::braille},
                      PageCase{120, 40, false, Dots::braille}, PageCase{80, 24, false, Dots::quadrants},
                      PageCase{80, 24, false, Dots::braille}, PageCase{160, 50, true, Dots::braille},
                      PageCase{80, 24, true, Dots::quadrants},
                      // Terminals without braille, quadrants or UTF-8.
                      PageCase{160, 50, false, Dots::braille, Glyphs::console},
                      PageCase{80, 24, true, Dots::quadrants, Glyphs::lines},
                      PageCase{80, 24, false, Dots::braille, Glyphs::ascii}),
    [](const auto& info) { return name(info.param); });

TEST(Pages, NoFrameWithoutTheWholeFrame) {
    // A picture with texts whose edge is almost a frame: drawn as it is.
    Framebuffer fb(640, 480);
    drawRectangle(fb, 0, 0, 639, 479, 15);
    drawRectangle(fb, 8, 8, 631, 471, 15);
    floodFill(fb, 1, 1, 15, 1);
    fb.set(300, 4, 0);
    drawText(fb, 100, 100, "text", 11);
    CellGrid g;
    g.build(fb, fitPicture(80, 24, 2.0), Dots::quadrants, Glyphs::unicode, true);
    for (const Cell& c : g.cells()) EXPECT_NE(c.ch, U'\u2550');
}

}  // namespace
}  // namespace demo3d::display::term
