// The pixel modes without a terminal: our sixels read back by the model
// terminal's sixel reader, which behaves as xterm's does, and the painters
// run on the model terminal with text cells and a pixel layer.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/backends/terminal/kitty.h"
#include "display/backends/terminal/painter.h"
#include "display/backends/terminal/sixel.h"
#include "display/framebuffer.h"
#include "display/graphics.h"
#include "tests/support/miniterm.h"

namespace demo3d::display::term {
namespace {

// A palette colour as a terminal shows it: sixel colours are whole percents.
std::uint32_t shown(int c) {
    std::uint32_t v = 0;
    for (int shift : {16, 8, 0}) {
        const int percent = (static_cast<int>(kPalette[c] >> shift & 255) * 100 + 127) / 255;
        v = v << 8 | static_cast<std::uint32_t>((percent * 255 + 50) / 100);
    }
    return v;
}

// A picture pixel over screen pixel `at` when `from` pixels become `to`.
int over(int at, int from, int to) { return static_cast<int>((static_cast<long long>(at + 1) * to - 1) / from); }

struct SixelCase {
    const char* name;
    int width, height;
};

class Sixels : public ::testing::TestWithParam<SixelCase> {};

TEST_P(Sixels, ReadBackAsWrittenEveryPixelSet) {
    const auto [name, w, h] = GetParam();
    // Every colour, in runs long and short, and lone pixels on black.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint8_t>((x / 5 + y * 3) % 7 == 0 ? (x / 5 + y) % 16
                                          : (x * 7 + y) % 31 == 0  ? 15
                                                                   : 0);
    std::string out;
    appendSixels(pixels.data(), w, h, static_cast<std::size_t>(w), out);
    std::vector<std::uint32_t> read(pixels.size(), kUnset);
    const Raster r = readSixels(out, 0, read, w, h, 0, 0);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
    EXPECT_EQ(r.end, out.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(read[static_cast<std::size_t>(y) * w + x], shown(pixels[static_cast<std::size_t>(y) * w + x]))
                << "at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Sizes, Sixels,
                         ::testing::Values(SixelCase{"OneCellOfXterm", 6, 13}, SixelCase{"WholeBands", 40, 24},
                                           SixelCase{"PartBand", 97, 19}, SixelCase{"OneRow", 33, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sixels, ARectangleOfALargerPicture) {
    // Stride: the rectangle's rows are a wider picture's.
    constexpr int W = 20, H = 12;
    std::vector<std::uint8_t> picture(W * H, 0);
    for (int i = 0; i < W * H; ++i) picture[i] = static_cast<std::uint8_t>(i % 16);
    std::string out;
    appendSixels(picture.data() + 2 * W + 3, 5, 7, W, out);
    std::vector<std::uint32_t> read(5 * 7, kUnset);
    readSixels(out, 0, read, 5, 7, 0, 0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(read[y * 5 + x], shown(picture[(y + 2) * W + x + 3]));
}

TEST(PictureScaler, LonePixelsSurviveAndOnlyChangedRowsAreRedone) {
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{852, 637}, Case{640, 480}, Case{213, 160}, Case{100, 47}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<std::uint8_t> screen(640 * 480, 0);
        const std::array<std::array<int, 3>, 4> stars = {{{0, 0, 9}, {639, 479, 14}, {321, 200, 5}, {17, 401, 12}}};
        for (const auto& s : stars) screen[s[1] * 640 + s[0]] = static_cast<std::uint8_t>(s[2]);
        PictureScaler scaler;
        scaler.scale(screen.data(), 640, 480, c.w, c.h);
        for (const auto& s : stars) {
            const int x = over(s[0], 640, c.w), y = over(s[1], 480, c.h);
            EXPECT_EQ(scaler.row(y)[x], s[2]) << "star at " << s[0] << "," << s[1];
        }
        scaler.scale(screen.data(), 640, 480, c.w, c.h);
        for (int y = 0; y < c.h; ++y) ASSERT_FALSE(scaler.changed(y)) << y;
        screen[300 * 640 + 10] = 3;
        scaler.scale(screen.data(), 640, 480, c.w, c.h);
        int changed = 0;
        for (int y = 0; y < c.h; ++y) changed += scaler.changed(y);
        EXPECT_GE(changed, 1);
        EXPECT_LE(changed, (c.h + 479) / 480 + 1) << "only the rows over screen row 300";
    }
}

// A page: a frame of three outlines and two lines of text.
Framebuffer page(const char* first, const char* second) {
    Framebuffer fb(640, 480);
    for (int d : {0, 1, 2, 3}) {
        const std::uint8_t c = d == 0 || d == 3 ? 15 : 1;
        drawLine(fb, d, d, 639 - d, d, c);
        drawLine(fb, d, 479 - d, 639 - d, 479 - d, c);
        drawLine(fb, d, d, d, 479 - d, c);
        drawLine(fb, 639 - d, d, 639 - d, 479 - d, c);
    }
    drawText(fb, 200, 100, first, 11);
    drawText(fb, 200, 300, second, 12);
    return fb;
}

Framebuffer animation(int shift) {
    Framebuffer fb(640, 480);
    for (int i = 0; i < 60; ++i) fb.set((i * 97 + shift) % 640, (i * 61) % 480, static_cast<std::uint8_t>(1 + i % 15));
    drawLine(fb, 300 + shift, 200, 360 + shift, 260, 10);
    return fb;
}

struct PainterCase {
    const char* name;
    bool kitty;
};

class PixelPainters : public ::testing::TestWithParam<PainterCase> {
protected:
    static constexpr TermSize kSize{160, 50, 6, 13};
    std::unique_ptr<Painter> painter =
        GetParam().kitty ? makeKittyPainter(ColorDepth::indexed256) : makeSixelPainter(ColorDepth::indexed256);
    MiniTerm term{kSize.cols, kSize.rows, kSize.cellWidth, kSize.cellHeight};
    std::string paint(const Framebuffer& fb) {
        std::string out;
        painter->paint(fb, kSize, out, !fb.texts().empty());
        term.run(out);
        return out;
    }
};

TEST_P(PixelPainters, APageLeavesNoTextBehind) {
    paint(page("THE TITLE PAGE", "Press any key"));
    EXPECT_TRUE(term.shows("THE TITLE PAGE"));
    EXPECT_TRUE(term.shows("Press any key"));
    paint(animation(0));
    EXPECT_FALSE(term.shows("TITLE")) << "the title's text stays over the animation";
    EXPECT_FALSE(term.shows("Press"));
    paint(animation(1));
    paint(page("CLOSING", "Goodbye"));
    EXPECT_TRUE(term.shows("CLOSING"));
    EXPECT_TRUE(term.shows("Goodbye"));
    EXPECT_FALSE(term.shows("TITLE"));
}

TEST_P(PixelPainters, TheSameScreenAgainSendsNoPicture) {
    const Framebuffer fb = animation(3);
    paint(fb);
    const int kitty = term.kittyImages, sixel = term.sixelImages;
    paint(fb);
    EXPECT_EQ(term.kittyImages, kitty);
    EXPECT_EQ(term.sixelImages, sixel);
}

INSTANTIATE_TEST_SUITE_P(Modes, PixelPainters,
                         ::testing::Values(PainterCase{"Sixel", false}, PainterCase{"Kitty", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The picture in the pixel layer, against the screen: at the cell size the
// terminal has, the frame's edges and every lit pixel where they belong,
// text readable over black, and nothing of the picture on the last two rows.
TEST(SixelPainter, ThePictureAsTheTerminalHoldsIt) {
    constexpr TermSize size{160, 50, 6, 13};
    auto painter = makeSixelPainter(ColorDepth::indexed256);
    MiniTerm term(size.cols, size.rows, size.cellWidth, size.cellHeight);
    std::string out;
    Framebuffer fb = page("TEXT", "MORE TEXT");
    for (int c = 1; c < 16; ++c) fb.set(40 * c, 50, static_cast<std::uint8_t>(c));  // stars
    painter->paint(fb, size, out, false);
    term.run(out);
    // The picture spans 48 rows and the width 4:3 gives them, centred.
    const int ph = 48 * 13, pw = static_cast<int>(std::lround(48 * 13 / 6.0 * 4 / 3)) * 6;
    const int left = (160 * 6 - pw) / 2 / 6 * 6;
    auto at = [&](int fx, int fy) { return term.pixel(left + over(fx, 640, pw), over(fy, 480, ph)); };
    for (const auto& [fx, fy] :
         {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 0}, {0, 240}, {639, 240}, {320, 479}})
        EXPECT_EQ(at(fx, fy), shown(15)) << "frame at " << fx << "," << fy;
    EXPECT_EQ(at(1, 240), shown(1));
    EXPECT_EQ(at(320, 240), shown(0));
    for (int c = 1; c < 16; ++c) EXPECT_EQ(at(40 * c, 50), shown(c)) << "a lone pixel of colour " << c;
    for (int py = 48 * 13; py < 50 * 13; ++py)
        for (int px = 0; px < 160 * 6; ++px)
            ASSERT_EQ(term.pixel(px, py), kUnset) << "last rows at " << px << "," << py;
    EXPECT_TRUE(term.shows("MORE TEXT"));
}

TEST(SixelPainter, ALineThatMovesRedrawsItsBandOnly) {
    constexpr TermSize size{160, 50, 6, 13};
    auto painter = makeSixelPainter(ColorDepth::indexed256);
    MiniTerm term(size.cols, size.rows, size.cellWidth, size.cellHeight);
    Framebuffer fb(640, 480);
    std::string out;
    painter->paint(fb, size, out, false);
    term.run(out);
    const long whole = term.sixelArea;
    drawLine(fb, 300, 200, 330, 215, 14);
    out.clear();
    painter->paint(fb, size, out, false);
    term.run(out);
    EXPECT_EQ(term.sixels.size(), 2u);
    EXPECT_LT(term.sixelArea - whole, whole / 5) << "a small line redrew much of the picture";
    EXPECT_EQ(term.pixel((160 * 6 - 834) / 2 / 6 * 6 + over(300, 640, 834), over(200, 480, 624)), shown(14));
}

// mlterm shows no new picture once about 512 are on its screen, xterm
// repaints only its last 16 on an expose: every picture is the whole width
// and whole bands, so that it replaces those under it, and the last 16 cover
// the whole picture at any time.
TEST(SixelPainter, TheTerminalsLastSixteenPicturesCoverItAll) {
    constexpr TermSize size{160, 50, 6, 13};
    auto painter = makeSixelPainter(ColorDepth::indexed256);
    MiniTerm term(size.cols, size.rows, size.cellWidth, size.cellHeight);
    for (int frame = 0; frame < 300; ++frame) {
        // Changes in one place, then in several, then everywhere.
        Framebuffer fb = frame < 100 ? animation(0) : animation(frame % 7);
        if (frame < 100) drawLine(fb, 10, 4 * frame, 20, 4 * frame, 12);
        std::string out;
        painter->paint(fb, size, out, false);
        term.run(out);
        const std::vector<MiniTerm::Picture>& p = term.sixels;
        ASSERT_FALSE(p.empty());
        const MiniTerm::Picture& all = p.front();  // the first is the whole picture
        std::vector<int> rows(static_cast<std::size_t>(all.height), 0);
        for (std::size_t i = p.size() > 16 ? p.size() - 16 : 0; i < p.size(); ++i) {
            ASSERT_EQ(p[i].x, all.x) << "picture " << i;
            ASSERT_EQ(p[i].width, all.width) << "picture " << i;
            for (int y = p[i].y; y < p[i].y + p[i].height; ++y) rows[static_cast<std::size_t>(y - all.y)] = 1;
        }
        ASSERT_EQ(std::count(rows.begin(), rows.end(), 0), 0) << "frame " << frame;
    }
}

// A page whose texts do not fit the picture would overwrite its frame and
// rules: nothing is sent, and the painter says so.
TEST(SixelPainter, APageTooLargeForTheLargestPictureIsNotSent) {
    constexpr TermSize size{160, 50, 6, 13};
    const Framebuffer fb = page("A LINE OF TEXT THAT TAKES FIFTY CELLS OF A TERMINAL", "Press any key");
    for (const auto& [limits, fits] : {std::pair{SixelLimits{}, true}, {SixelLimits{320, 200}, false}}) {
        auto painter = makeSixelPainter(ColorDepth::indexed256, limits);
        std::string out;
        painter->paint(fb, size, out, true);
        EXPECT_EQ(painter->textsFit(), fits) << limits.maxWidth;
        EXPECT_EQ(out.empty(), !fits) << limits.maxWidth;
    }
}

TEST(SixelPainter, FitsTheLargestPictureTheTerminalTakes) {
    struct Case {
        const char* name;
        TermSize size;
        SixelLimits limits;
    };
    for (const Case& c :
         {Case{"xterm 180x72", {180, 72, 6, 13}, {1000, 936}}, Case{"big font", {160, 50, 10, 20}, {1000, 1000}},
          Case{"no limit said", {100, 30, 10, 20}, {}}}) {
        SCOPED_TRACE(c.name);
        auto painter = makeSixelPainter(ColorDepth::indexed256, c.limits);
        MiniTerm term(c.size.cols, c.size.rows, c.size.cellWidth, c.size.cellHeight);
        std::string out;
        painter->paint(animation(0), c.size, out, false);
        term.run(out);
        int x0 = 1 << 30, x1 = -1, y1 = -1;
        for (int py = 0; py < c.size.rows * c.size.cellHeight; ++py)
            for (int px = 0; px < c.size.cols * c.size.cellWidth; ++px)
                if (term.pixel(px, py) != kUnset) x0 = std::min(x0, px), x1 = std::max(x1, px), y1 = std::max(y1, py);
        ASSERT_GE(x1, 0) << "nothing drawn";
        if (c.limits.maxWidth > 0) {
            EXPECT_LE(x1 - x0 + 1, c.limits.maxWidth);
            EXPECT_LE(y1 + 1, c.limits.maxHeight);
        }
        // Centred across.
        EXPECT_LE(std::abs(x0 - (c.size.cols * c.size.cellWidth - 1 - x1)), 2 * c.size.cellWidth);
    }
}

}  // namespace
}  // namespace demo3d::display::term
