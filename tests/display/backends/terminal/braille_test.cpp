// The braille painter's output decoded back into dots and compared with the
// screen: nothing lit is lost, nothing unlit appears, lines stay thin and whole.
#include "display/backends/terminal/braille.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "display/backends/terminal/painter.h"
#include "display/framebuffer.h"
#include "tests/support/miniterm.h"

namespace demo3d::display::term {
namespace {

// What a terminal shows of the picture: a lit flag per dot, a colour per cell.
struct Dotted {
    Layout layout;
    // Two dots across and four down for each cell of the picture, without the margins.
    int dotsW = 0, dotsH = 0;
    std::vector<bool> lit;   // dotsW x dotsH
    std::vector<int> color;  // per picture cell, -1 where no dot is lit
    // Does no range check: callers keep x below dotsW and y below dotsH.
    bool at(int x, int y) const { return lit[static_cast<std::size_t>(y) * dotsW + x]; }
};

Dotted paintAndDecode(const Framebuffer& fb, int cols, int rows) {
    Dotted d;
    // Worked out here again, not asked of the painter. The two must agree on the 2.0 (a cell twice
    // as high as wide), or the decoded dots shift or fall outside. 80x24 cells give a picture of
    // 64x24, so 128x96 dots.
    d.layout = fitPicture(cols, rows, 2.0);
    d.dotsW = d.layout.width * 2;
    d.dotsH = d.layout.height * 4;
    d.lit.assign(static_cast<std::size_t>(d.dotsW) * d.dotsH, false);
    d.color.assign(static_cast<std::size_t>(d.layout.width) * d.layout.height, -1);
    std::string out;
    makeBraillePainter(ColorDepth::ansi16)->paint(fb, TermSize{cols, rows}, out, !fb.texts().empty());
    MiniTerm t(cols, rows);
    t.run(out);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * cols + c;
            const char32_t ch = t.ch[i];
            // From terminal cell to picture cell; negative in the left and top margins.
            const int pc = c - d.layout.left, pr = r - d.layout.top;
            const bool inside = pc >= 0 && pr >= 0 && pc < d.layout.width && pr < d.layout.height;
            if (ch == U' ') continue;
            EXPECT_TRUE(inside && ch >= U'\u2800' && ch <= U'\u28FF') << "cell " << c << "," << r << ": " << int(ch);
            // The line above has reported the failure without stopping, so leave here before a bad
            // cell indexes past color and lit.
            if (!inside || ch < U'\u2800' || ch > U'\u28FF') continue;
            d.color[static_cast<std::size_t>(pr) * d.layout.width + pc] = colorOfAnsi(t.fg[i]);
            // A coloured background would show between the dots, where the decoded dots could not
            // tell of it.
            EXPECT_TRUE(t.bg[i] == -1 || colorOfAnsi(t.bg[i]) == 0) << "background of " << c << "," << r;
            // A braille character's distance from U+2800 is a mask of its eight dots. Picture cell
            // 3,2 with the bit for dx 1, dy 3 set lights dot 7,11.
            for (int dy = 0; dy < 4; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    if ((ch - U'\u2800') & brailleBit(dx, dy))
                        d.lit[static_cast<std::size_t>(pr * 4 + dy) * d.dotsW + pc * 2 + dx] = true;
        }
    return d;
}

// Checks the decoded dots against the screen, by areas: a dot covers its
// share of the screen, a pixel belongs to the dot over its centre.
void expectDotsMatch(const Framebuffer& fb, const Dotted& d, const std::string& what) {
    const int w = fb.width(), h = fb.height();
    // Dots per pixel, 0.2 both ways for 80x24 on 640x480; above 1 where dots are finer than
    // pixels.
    const double sx = static_cast<double>(d.dotsW) / w, sy = static_cast<double>(d.dotsH) / h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (fb.at(x, y) != 0) {
                // The half takes the pixel's centre: at 0.2, pixel 321,241 belongs to dot 64,48
                // (64.3 and 48.3 cut down).
                const int dx = static_cast<int>((x + 0.5) * sx), dy = static_cast<int>((y + 0.5) * sy);
                ASSERT_TRUE(d.at(dx, dy)) << what << ": pixel " << x << "," << y << " lost";
            }
    for (int dy = 0; dy < d.dotsH; ++dy)
        for (int dx = 0; dx < d.dotsW; ++dx) {
            if (!d.at(dx, dy)) continue;
            // The pixels the dot's area touches.
            const int x0 = static_cast<int>(std::floor(dx / sx)), x1 = static_cast<int>(std::ceil((dx + 1) / sx));
            const int y0 = static_cast<int>(std::floor(dy / sy)), y1 = static_cast<int>(std::ceil((dy + 1) / sy));
            bool any = false;
            for (int y = y0; y < std::min(y1, h) && !any; ++y)
                for (int x = x0; x < std::min(x1, w) && !any; ++x) any = fb.at(x, y) != 0;
            ASSERT_TRUE(any) << what << ": dot " << dx << "," << dy << " lit over nothing";
        }
    // A cell's colour is one of its lit colours with the fewest pixels.
    if (sx > 1 || sy > 1) return;  // cells smaller than pixels: counts mean little
    for (int r = 0; r < d.layout.height; ++r)
        for (int c = 0; c < d.layout.width; ++c) {
            std::array<int, 16> count{};
            // Here a pixel counts for the one cell its centre lies in, as the end of one cell's
            // range is the start of the next. With cells 4.8 pixels wide, cell 0 takes pixels 0 to
            // 4 and cell 1 starts at 5.
            for (int y = static_cast<int>(std::ceil(r * 4 / sy - 0.5)); y < std::ceil((r + 1) * 4 / sy - 0.5); ++y)
                for (int x = static_cast<int>(std::ceil(c * 2 / sx - 0.5)); x < std::ceil((c + 1) * 2 / sx - 0.5); ++x)
                    ++count[fb.at(x, y)];
            int fewest = 0;
            // Starts at 1 because 0 is black, which is unlit; fewest staying 0 means the cell has
            // nothing lit.
            for (int k = 1; k < 16; ++k)
                if (count[k] > 0 && (fewest == 0 || count[k] < fewest)) fewest = count[k];
            const int shown = d.color[static_cast<std::size_t>(r) * d.layout.width + c];
            if (fewest == 0) {
                ASSERT_EQ(shown, -1) << what << ": cell " << c << "," << r;
            } else {
                // Has to stop the check here, since a shown of -1 would index before count.
                ASSERT_GE(shown, 1) << what << ": cell " << c << "," << r;
                // Compares counts, not colours, so either of two equally rare colours passes.
                EXPECT_EQ(count[shown], fewest) << what << ": cell " << c << "," << r << " colour " << shown;
            }
        }
}

// Frame-like content: lines of every slope and colour, crossing, and stars.
Framebuffer scene(int h) {
    Framebuffer fb(640, h);
    // A fixed start gives the same scene on every run of a build. The shift drops the generator's
    // low bits, which repeat after short periods.
    unsigned s = 4660;
    auto next = [&] { return (s = s * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < 60; ++i) {
        const Coord x = static_cast<Coord>(next() % 640), y = static_cast<Coord>(next() % h);
        // The end lies from 60 before to 59 past the start on both axes, so it may be off the
        // screen. Colours are 1 to 15, as black would draw nothing to check.
        drawLine(fb, x, y, static_cast<Coord>(x - 60 + next() % 120), static_cast<Coord>(y - 60 + next() % 120),
                 static_cast<std::uint8_t>(1 + next() % 15));
    }
    for (int i = 0; i < 200; ++i)
        fb.set(static_cast<Coord>(next() % 640), static_cast<Coord>(next() % h),
               static_cast<std::uint8_t>(1 + next() % 15));
    return fb;
}

struct Size {
    int cols, rows;
};
// Down to the smallest terminal, and one whose dots are finer than the pixels.
const Size kSizes[] = {{40, 12}, {80, 24}, {120, 40}, {160, 50}, {211, 57}, {600, 200}};

// With 350 rows the scale differs across and down, so mixing up the two axes shows. At 600x200 the
// dots outnumber the pixels, and expectDotsMatch leaves out the colours.
TEST(Braille, DotsAreThePixelsAtEverySize) {
    for (const int h : {480, 350})
        for (const Size& size : kSizes) {
            const Framebuffer fb = scene(h);
            expectDotsMatch(fb, paintAndDecode(fb, size.cols, size.rows),
                            std::to_string(size.cols) + "x" + std::to_string(size.rows) + " h " + std::to_string(h));
        }
}

TEST(Braille, TheRarerColourWinsACell) {
    // A long white line with a blue star beside it, in the same cell.
    Framebuffer fb(640, 480);
    drawLine(fb, 0, 240, 639, 240, 15);
    // Falls in the cell of pixels 320 to 329 by 240 to 259, which holds ten white pixels and this
    // one blue, so blue must win there and nowhere else.
    fb.set(321, 241, 1);
    const Dotted d = paintAndDecode(fb, 80, 24);
    expectDotsMatch(fb, d, "star by a line");
    int blue = 0;
    for (int c : d.color) blue += c == 1;
    EXPECT_EQ(blue, 1);
}

// The lit dots form one 8-connected chain, one dot wide (no 2x2 square lit).
void expectThinChain(const Dotted& d, const std::string& what) {
    // Floods from the first lit dot through all eight neighbours and compares the dots reached
    // with the dots lit; a gap leaves some unreached.
    std::vector<bool> seen(d.lit.size(), false);
    int total = 0, first = -1;
    for (std::size_t i = 0; i < d.lit.size(); ++i)
        if (d.lit[i]) {
            ++total;
            if (first < 0) first = static_cast<int>(i);
        }
    // Stops here when nothing is lit, as first is then -1 and no index.
    ASSERT_GT(total, 0) << what;
    std::vector<int> stack{first};
    seen[first] = true;
    int reached = 0;
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        ++reached;
        const int x = i % d.dotsW, y = i / d.dotsW;
        for (int ny = y - 1; ny <= y + 1; ++ny)
            for (int nx = x - 1; nx <= x + 1; ++nx) {
                if (nx < 0 || ny < 0 || nx >= d.dotsW || ny >= d.dotsH) continue;
                const int j = ny * d.dotsW + nx;
                if (d.lit[j] && !seen[j]) {
                    // Marked when pushed, not when popped, so a dot with several lit neighbours is
                    // counted once.
                    seen[j] = true;
                    stack.push_back(j);
                }
            }
    }
    EXPECT_EQ(reached, total) << what << ": the chain is broken";
    // Corners of three dots pass; only a full square means the line has doubled.
    for (int y = 0; y + 1 < d.dotsH; ++y)
        for (int x = 0; x + 1 < d.dotsW; ++x)
            EXPECT_FALSE(d.at(x, y) && d.at(x + 1, y) && d.at(x, y + 1) && d.at(x + 1, y + 1))
                << what << ": two dots wide at " << x << "," << y;
}

TEST(Braille, OnePixelLinesStayThinAndConnected) {
    struct Line {
        Coord x1, y1, x2, y2;
    };
    // Both diagonals, a shallow and a steep slope, a line that changes row just once, and a level
    // and an upright one.
    const Line lines[] = {{0, 0, 639, 479},     {0, 479, 639, 0},   {20, 100, 600, 130}, {300, 10, 330, 470},
                          {100, 200, 500, 201}, {5, 300, 634, 300}, {320, 0, 320, 479}};
    for (const Size& size : kSizes) {
        if (size.cols > 300) continue;  // finer than the pixels: a pixel spans two dots
        for (const Line& l : lines) {
            Framebuffer fb(640, 480);
            drawLine(fb, l.x1, l.y1, l.x2, l.y2, 14);
            const std::string what = std::to_string(size.cols) + "x" + std::to_string(size.rows) + " line " +
                                     std::to_string(l.x1) + "," + std::to_string(l.y1) + "-" + std::to_string(l.x2) +
                                     "," + std::to_string(l.y2);
            const Dotted d = paintAndDecode(fb, size.cols, size.rows);
            expectDotsMatch(fb, d, what);
            expectThinChain(d, what);
        }
    }
}

TEST(Braille, SlicesCoverEveryPixelOnce) {
    // Pixels and parts: 640 into 266 and 480 into 200 are the dots of a 160x50 terminal, 640 into
    // 1066 has more parts than pixels, and 7 into 7 is one each.
    for (auto [pixels, parts] : {std::pair{640, 266}, {480, 200}, {640, 64}, {350, 48}, {640, 1066}, {7, 7}}) {
        Slices s;
        s.cut(pixels, parts);
        std::vector<int> owners(static_cast<std::size_t>(pixels), 0);
        for (int i = 0; i < parts; ++i) {
            // Holds even with more parts than pixels: an empty slice would be a dot that no pixel
            // can light.
            ASSERT_LT(s.begin[i], s.end[i]) << pixels << "/" << parts << " slice " << i;
            if (i > 0) {
                EXPECT_GE(s.begin[i], s.begin[i - 1]);
            }
            for (int p = s.begin[i]; p < s.end[i]; ++p) ++owners[p];
        }
        for (int p = 0; p < pixels; ++p) {
            if (parts <= pixels) {
                EXPECT_EQ(owners[p], 1) << pixels << "/" << parts << " pixel " << p;
            } else {
                // 1066 slices, none empty, cannot share out 640 pixels without overlap, so here a
                // pixel may have several owners but must not be left out.
                EXPECT_GE(owners[p], 1) << pixels << "/" << parts << " pixel " << p;
            }
        }
    }
}

}  // namespace
}  // namespace demo3d::display::term
