// The diff encoder: only changes are sent, and what is sent puts the
// terminal into the state of the grid.
#include "display/backends/terminal/encode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display/backends/terminal/painter.h"
#include "tests/support/miniterm.h"
#include "tests/support/slowterminal.h"

namespace demo3d::display::term {
namespace {

// What a cell must look like on MiniTerm, in 256-colour mode.
int colour256(int c) {
    std::string s;
    CellEncoder e(ColorDepth::indexed256);
    CellGrid g;
    Framebuffer fb(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) fb.set(x, y, static_cast<std::uint8_t>(c));
    g.build(fb, Layout{1, 1, 0, 0, 1, 1});
    e.encode(g, s);
    MiniTerm t(1, 1);
    t.run(s);
    return t.bg[0];
}

void expectShows(const MiniTerm& t, const CellGrid& g, ColorDepth depth = ColorDepth::indexed256) {
    auto shown = [&](int code) { return depth == ColorDepth::ansi16 ? colorOfAnsi(code) : code; };
    auto wanted = [&](int c) { return depth == ColorDepth::ansi16 ? c : colour256(c); };
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < t.cols; ++c) {
            const Cell& cell = g.at(c, r);
            const int i = r * t.cols + c;
            ASSERT_EQ(t.ch[i], cell.ch) << c << "," << r;
            if (cell.bg != kAnyColor) {
                EXPECT_EQ(shown(t.bg[i]), wanted(cell.bg)) << c << "," << r;
            }
            if (cell.fg != kAnyColor) {
                EXPECT_EQ(shown(t.fg[i]), wanted(cell.fg)) << c << "," << r;
            }
        }
}

class Encoder : public ::testing::Test {
protected:
    Framebuffer fb{640, 480};
    Layout layout = fitPicture(80, 24, 2.0);
    CellGrid grid;
    CellEncoder encoder{ColorDepth::indexed256};
    MiniTerm term{80, 24};

    std::string send() {
        grid.build(fb, layout);
        std::string out;
        encoder.encode(grid, out);
        term.run(out);
        return out;
    }
};

TEST_F(Encoder, FirstFrameIsWholeThenOnlyChanges) {
    drawLine(fb, 10, 10, 600, 400, 10);
    drawText(fb, 200, 300, "Press any key", 12);
    send();
    expectShows(term, grid);

    EXPECT_EQ(send(), "");  // nothing changed, nothing sent

    fb.set(320, 240, 15);
    const std::string one = send();
    expectShows(term, grid);
    EXPECT_LT(one.size(), 40u);

    encoder.invalidate();
    const std::string all = send();
    EXPECT_GT(all.size(), 80u * 24u);
    expectShows(term, grid);
}

TEST_F(Encoder, ScatteredChangesStayCorrect) {
    send();
    // Changes close together on one row (bridged) and far apart (jumps).
    for (int x : {100, 108, 116, 300, 630}) fb.set(x, 200, 9);
    for (int x : {104, 112}) fb.set(x, 200, 14);
    fb.set(639, 479, 13);  // the last cell: no wrap, no scroll
    send();
    expectShows(term, grid);
    fb.clear();
    send();
    expectShows(term, grid);
}

TEST(EncoderFrames, EveryWayOfMovingLeavesTheScreenRight) {
    // Frames of moving lines and stars, as the animation makes them: changes
    // everywhere, so the encoder moves up, down, back and across rows, and
    // each depth makes other orders of sending the shortest.
    for (const Dots dots : {Dots::quadrants, Dots::braille}) {
        for (const ColorDepth depth : {ColorDepth::ansi16, ColorDepth::indexed256}) {
            const Layout layout = fitPicture(160, 50, 2.0);
            CellEncoder encoder(depth);
            MiniTerm term(160, 50);
            CellGrid grid;
            unsigned s = 7;
            auto next = [&] { return (s = s * 1103515245u + 12345u) >> 8; };
            for (int frame = 0; frame < 40; ++frame) {
                Framebuffer fb(640, 480);
                for (int i = 0; i < 12; ++i) {
                    const Coord x = static_cast<Coord>(next() % 640), y = static_cast<Coord>(next() % 480);
                    drawLine(fb, x, y, static_cast<Coord>(x + next() % 200 - 100),
                             static_cast<Coord>(y + next() % 200 - 100), static_cast<std::uint8_t>(1 + next() % 15));
                }
                for (int i = 0; i < 100; ++i)
                    fb.set(static_cast<Coord>(next() % 640), static_cast<Coord>(next() % 480),
                           static_cast<std::uint8_t>(1 + next() % 15));
                grid.build(fb, layout, dots);
                std::string out;
                encoder.encode(grid, out);
                term.run(out);
                expectShows(term, grid, depth);
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

// Frames of lines and stars in random places, the same for the same `seed`.
Framebuffer randomFrame(unsigned& seed) {
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    Framebuffer fb(640, 480);
    for (int i = 0; i < 12; ++i) {
        const Coord x = static_cast<Coord>(next() % 640), y = static_cast<Coord>(next() % 480);
        drawLine(fb, x, y, static_cast<Coord>(x + next() % 200 - 100), static_cast<Coord>(y + next() % 200 - 100),
                 static_cast<std::uint8_t>(1 + next() % 15));
    }
    for (int i = 0; i < 100; ++i)
        fb.set(static_cast<Coord>(next() % 640), static_cast<Coord>(next() % 480),
               static_cast<std::uint8_t>(1 + next() % 15));
    return fb;
}

// A page's frame and rule, and a text, as the pages draw them.
Framebuffer framedPage() {
    Framebuffer fb(640, 480);
    constexpr int kGap = 8;
    for (Coord y = 0; y < 480; ++y)
        for (Coord x = 0; x < 640; ++x) {
            const int d = std::min({x, y, 639 - x, 479 - y});
            if (d <= kGap) fb.set(x, y, d == 0 || d == kGap ? 15 : 1);
        }
    drawLine(fb, 270, 150, 370, 150, 9);
    drawText(fb, 232, 100, "MARKETING ANNOUNCEMENT", 11);
    return fb;
}

class Pieces : public ::testing::TestWithParam<std::size_t> {};

// A slow line: one piece of at most the budget a frame, the newest frame each
// time; once the frames stop, the pieces bring the terminal to the last one.
TEST_P(Pieces, FitTheirBudgetAndCatchUpWithTheNewestScreen) {
    const std::size_t budget = GetParam();
    const Layout layout = fitPicture(160, 50, 2.0);
    CellEncoder encoder(ColorDepth::indexed256);
    MiniTerm term(160, 50);
    CellGrid grid;
    unsigned seed = 11;
    bool cut = false;
    for (int frame = 0; frame < 30; ++frame) {
        grid.build(randomFrame(seed), layout, Dots::braille);
        std::string out;
        cut = !encoder.encode(grid, out, budget) || cut;
        EXPECT_LE(out.size(), budget);
        term.run(out);
    }
    EXPECT_TRUE(cut) << "every frame fitted: the budget was never put to the test";
    for (int piece = 0;; ++piece) {
        ASSERT_LT(piece, 1000) << "never caught up";
        std::string out;
        const bool done = encoder.encode(grid, out, budget);
        EXPECT_LE(out.size(), budget);
        term.run(out);
        if (done) break;
    }
    expectShows(term, grid);
    std::string none;
    EXPECT_TRUE(encoder.encode(grid, none, budget));
    EXPECT_EQ(none, "");
}

INSTANTIATE_TEST_SUITE_P(Budgets, Pieces, ::testing::Values(40, 256, 2000),
                         [](const auto& info) { return std::to_string(info.param); });

TEST(Pieces, AScreenThatNeverStopsChangingIsReachedEverywhere) {
    // Every cell changes at every screen and a piece holds a fifth of them:
    // still no part of the screen waits for ever.
    const Layout layout{80, 24, 0, 0, 80, 24};
    Framebuffer a(640, 480), b(640, 480);
    for (Coord y = 0; y < 480; ++y)
        for (Coord x = 0; x < 640; ++x) a.set(x, y, 9), b.set(x, y, 10);
    CellGrid grid;
    grid.build(a, layout);
    std::string whole;
    CellEncoder(ColorDepth::indexed256).encode(grid, whole);
    CellEncoder encoder(ColorDepth::indexed256);
    MiniTerm term(80, 24);
    for (int frame = 0; frame < 8; ++frame) {
        grid.build(frame % 2 ? b : a, layout);
        std::string out;
        EXPECT_FALSE(encoder.encode(grid, out, whole.size() / 5));
        term.run(out);
    }
    for (int i = 0; i < 80 * 24; ++i)
        EXPECT_NE(term.ch[i], U'.') << "cell " << i % 80 << "," << i / 80 << " never sent";
}

TEST(Pieces, ASteadyScreenInPiecesCostsAboutWhatItCostsWhole) {
    // A page after the animation, sent piece by piece: each piece goes on in
    // the shortest order, not in reading order (which changes colour at
    // every frame edge and text on every row).
    unsigned seed = 5;
    const Framebuffer before = randomFrame(seed), page = framedPage();
    const Layout layout = fitPicture(160, 50, 2.0);
    auto cost = [&](std::size_t budget) {
        CellEncoder encoder(ColorDepth::indexed256);
        CellGrid grid;
        std::string out;
        grid.build(before, layout, Dots::braille);
        encoder.encode(grid, out);
        grid.build(page, layout, Dots::braille, Glyphs::unicode, true);
        std::size_t total = 0;
        for (bool done = false; !done;) {
            out.clear();
            done = encoder.encode(grid, out, budget);
            total += out.size();
        }
        return total;
    };
    const std::size_t whole = cost(CellEncoder::kNoBudget);
    for (const std::size_t budget : {125u, 1000u}) EXPECT_LE(cost(budget), whole + whole / 10) << budget;
}

TEST_F(Encoder, ResizeSendsTheWholeScreen) {
    send();
    layout = fitPicture(100, 30, 2.0);
    term = MiniTerm(100, 30);
    const std::string out = send();
    EXPECT_GT(out.size(), 100u * 30u);
    expectShows(term, grid);
}

struct CharsetCase {
    const char* name;
    Glyphs glyphs;
    char32_t topLeft, bottomRight;
    const char* rule;  // UTF-8
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

class Ascii : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(Ascii, SevenBitsWithLinesOnlyFromTheDecSet) {
    const CharsetCase& c = GetParam();
    const Layout layout = fitPicture(80, 24, 2.0);
    CellEncoder encoder(ColorDepth::indexed256, Charset::ascii);
    testing::ScreenModel screen(80, 24);
    std::string replies, all;
    CellGrid grid;
    auto send = [&](const Framebuffer& fb, bool page) {
        grid.build(fb, layout, Dots::braille, c.glyphs, page);
        std::string out;
        encoder.encode(grid, out);
        screen.feed(out, replies);
        all += out;
    };
    send(framedPage(), true);
    EXPECT_EQ(screen.at(layout.left, layout.top), c.topLeft);
    EXPECT_EQ(screen.at(layout.left + layout.width - 1, layout.top + layout.height - 1), c.bottomRight);
    EXPECT_TRUE(screen.shows("MARKETING ANNOUNCEMENT")) << screen.text();
    EXPECT_TRUE(screen.shows(c.rule)) << screen.text();
    // The animation after the page: ASCII characters again, not line pieces.
    unsigned seed = 3;
    for (int frame = 0; frame < 5; ++frame) send(randomFrame(seed), false);
    EXPECT_FALSE(screen.anyIn(0x80, 0x10FFFF)) << screen.text();
    for (const char ch : all) ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << "in a locale without UTF-8";
    EXPECT_EQ(all.find("\x1b(0") != std::string::npos, c.glyphs == Glyphs::lines);
}

INSTANTIATE_TEST_SUITE_P(Sets, Ascii,
                         ::testing::Values(CharsetCase{"DecLines", Glyphs::lines, U'\u250C', U'\u2518',
                                                       "\u2500\u2500\u2500\u2500"},
                                           CharsetCase{"AsciiAlone", Glyphs::ascii, U'+', U'+', "----"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace demo3d::display::term
