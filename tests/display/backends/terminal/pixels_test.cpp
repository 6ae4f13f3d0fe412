// The pixel modes without a terminal: our sixels read back by a small sixel
// reader that behaves as xterm does, the painters run on a model terminal
// with text cells and a pixel layer, and the probe's replies as Debian's
// terminals send them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/backends/terminal/painter.h"
#include "display/backends/terminal/probe.h"
#include "display/backends/terminal/sixel.h"
#include "display/framebuffer.h"
#include "display/graphics.h"

namespace demo3d::display::term {
namespace {

constexpr std::uint32_t kUnset = 0xFF000000;  // a pixel no image ever set

// A palette colour as a terminal shows it: sixel colours are whole percents.
std::uint32_t shown(int c) {
    std::uint32_t v = 0;
    for (int shift : {16, 8, 0}) {
        const int percent = (static_cast<int>(kPalette[c] >> shift & 255) * 100 + 127) / 255;
        v = v << 8 | static_cast<std::uint32_t>((percent * 255 + 50) / 100);
    }
    return v;
}

// Reads one sixel image (from its DCS to its ST) into `pixels` (w x h RGB,
// kUnset where nothing is) at (x0, y0), as xterm does: the raster is filled
// with register 0 first (P2 = 0), and a colour definition does not select
// the register, only "#n" alone does. Terminals that size a picture by its
// data (mlterm) need it to reach the raster's far corner. Returns the
// raster size.
struct Raster {
    int width = 0, height = 0;
    std::size_t end = 0;  // just past the ST
};
Raster readSixels(const std::string& s, std::size_t at, std::vector<std::uint32_t>& pixels, int w, int h, int x0,
                  int y0) {
    Raster r;
    EXPECT_EQ(s.compare(at, 8, "\x1bP0;0;0q"), 0) << "not the opening we send";
    std::size_t i = at + 8;
    auto number = [&] {
        int n = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
        return n;
    };
    std::array<std::uint32_t, 256> regs{};
    std::array<bool, 256> defined{};
    int color = -1, x = 0, band = 0;
    if (s[i] == '"') {
        ++i;
        number(), ++i, number(), ++i;
        r.width = number();
        ++i;
        r.height = number();
    }
    int farX = -1, farY = -1;                        // the data's extent
    std::vector<std::pair<std::size_t, int>> drawn;  // pixels set, and by which register
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\x1b') {
            EXPECT_EQ(s[i + 1], '\\');
            r.end = i + 2;
            EXPECT_EQ(farX, r.width - 1) << "the data does not reach the right edge";
            EXPECT_EQ(farY, r.height - 1) << "the data does not reach the bottom";
            for (int y = 0; y < r.height; ++y)
                for (int x = 0; x < r.width; ++x)
                    if (x0 + x < w && y0 + y < h) pixels[static_cast<std::size_t>(y0 + y) * w + x0 + x] = regs[0];
            for (const auto& [p, reg] : drawn) pixels[p] = regs[reg];
            return r;
        }
        if (c == '#') {
            ++i;
            const int reg = number();
            if (s[i] == ';') {
                ++i;
                EXPECT_EQ(number(), 2) << "RGB colours";
                int rgb[3];
                for (int& v : rgb) {
                    ++i;
                    v = number();
                }
                regs[reg] = static_cast<std::uint32_t>((rgb[0] * 255 + 50) / 100) << 16 |
                            static_cast<std::uint32_t>((rgb[1] * 255 + 50) / 100) << 8 |
                            static_cast<std::uint32_t>((rgb[2] * 255 + 50) / 100);
                defined[reg] = true;
            } else {
                EXPECT_TRUE(defined[reg]) << "register " << reg << " used before it is defined";
                color = reg;
            }
            continue;
        }
        int repeat = 1;
        if (c == '!') {
            ++i;
            repeat = number();
        }
        const char sixel = s[i++];
        if (sixel == '$') {
            x = 0;
        } else if (sixel == '-') {
            x = 0;
            ++band;
        } else {
            EXPECT_TRUE(sixel >= '?' && sixel <= '~') << "byte " << int(sixel);
            EXPECT_GE(color, 0) << "drawing before a colour is selected";
            const int bits = sixel - '?';
            for (int k = 0; k < repeat; ++k, ++x)
                for (int b = 0; b < 6; ++b) {
                    if (!(bits & (1 << b))) continue;
                    const int px = x0 + x, py = y0 + band * 6 + b;
                    EXPECT_LT(x, r.width);
                    EXPECT_LT(band * 6 + b, r.height) << "a pixel below the image's own height";
                    farX = std::max(farX, x), farY = std::max(farY, band * 6 + b);
                    if (px < w && py < h && color >= 0)
                        drawn.emplace_back(static_cast<std::size_t>(py) * w + px, color);
                }
        }
    }
    ADD_FAILURE() << "no ST";
    return r;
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

// A terminal of text cells with a pixel layer over them, as xterm keeps
// sixel pictures: a character written into a cell takes the picture out of
// that cell. Kitty pictures are noted, not drawn (they lie under the text).
struct PixelTerm {
    int cols, rows, cw, ch;
    std::vector<char32_t> text;
    std::vector<std::uint32_t> pixels;
    int x = 0, y = 0, savedX = 0, savedY = 0;
    int kittyImages = 0, sixelImages = 0;
    long sixelArea = 0;

    PixelTerm(int c, int r, int w, int h)
        : cols(c), rows(r), cw(w), ch(h), text(c * r, U' '), pixels(static_cast<std::size_t>(c * w) * r * h, kUnset) {}

    void clearCell(int col, int row) {
        for (int py = row * ch; py < (row + 1) * ch; ++py)
            for (int px = col * cw; px < (col + 1) * cw; ++px)
                pixels[static_cast<std::size_t>(py) * cols * cw + px] = kUnset;
    }
    std::uint32_t pixel(int px, int py) const { return pixels[static_cast<std::size_t>(py) * cols * cw + px]; }

    void run(const std::string& s) {
        for (std::size_t i = 0; i < s.size();) {
            if (s[i] == '\x1b' && s[i + 1] == '7') {
                savedX = x, savedY = y, i += 2;
            } else if (s[i] == '\x1b' && s[i + 1] == '8') {
                x = savedX, y = savedY, i += 2;
            } else if (s[i] == '\x1b' && s[i + 1] == '_') {
                const std::size_t end = s.find("\x1b\\", i);
                ASSERT_NE(end, std::string::npos);
                if (s.compare(i, 7, "\x1b_Ga=T,") == 0) ++kittyImages;
                i = end + 2;
            } else if (s[i] == '\x1b' && s[i + 1] == 'P') {
                ++sixelImages;
                const Raster r = readSixels(s, i, pixels, cols * cw, rows * ch, x * cw, y * ch);
                sixelArea += static_cast<long>(r.width) * r.height;
                // A picture that reaches the last row scrolls xterm's screen.
                ASSERT_LE(y * ch + r.height, (rows - 1) * ch) << "the picture reaches the last row";
                i = r.end;
            } else if (s[i] == '\x1b') {
                ASSERT_EQ(s[i + 1], '[');
                std::size_t j = i + 2;
                std::vector<int> p{0};
                while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) {
                    if (s[j] == ';')
                        p.push_back(0);
                    else
                        p.back() = p.back() * 10 + (s[j] - '0');
                    ++j;
                }
                if (s[j] == 'H') {
                    y = std::max(p[0], 1) - 1;
                    x = p.size() > 1 ? std::max(p[1], 1) - 1 : 0;
                } else if (s[j] == 'A' || s[j] == 'B') {
                    y = std::clamp(y + (s[j] == 'B' ? 1 : -1) * std::max(p[0], 1), 0, rows - 1);
                } else if (s[j] == 'C' || s[j] == 'D') {
                    x = std::clamp(x + (s[j] == 'C' ? 1 : -1) * std::max(p[0], 1), 0, cols - 1);
                } else if (s[j] == 'G') {
                    x = std::clamp(p[0], 1, cols) - 1;
                } else if (s[j] == 'd') {
                    y = std::clamp(p[0], 1, rows) - 1;
                } else if (s[j] == 'J') {
                    std::fill(text.begin(), text.end(), U' ');
                    std::fill(pixels.begin(), pixels.end(), kUnset);
                } else {
                    ASSERT_EQ(s[j], 'm') << "unexpected sequence";
                }
                i = j + 1;
            } else if (s[i] == '\b' || s[i] == '\r') {
                x = s[i] == '\r' ? 0 : std::max(x - 1, 0);
                ++i;
            } else {
                const unsigned char c = static_cast<unsigned char>(s[i]);
                ASSERT_LT(c, 0x80) << "the pixel modes write pages in ASCII";
                text[y * cols + x] = c;
                clearCell(x, y);
                if (x < cols - 1) ++x;
                ++i;
            }
        }
    }
    bool shows(const std::string& t) const {
        for (int r = 0; r < rows; ++r) {
            std::string line;
            for (int c = 0; c < cols; ++c) line += static_cast<char>(text[r * cols + c]);
            if (line.find(t) != std::string::npos) return true;
        }
        return false;
    }
};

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
    PixelTerm term{kSize.cols, kSize.rows, kSize.cellWidth, kSize.cellHeight};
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
// text readable over black, and nothing of the picture on the last row.
TEST(SixelPainter, ThePictureAsTheTerminalHoldsIt) {
    constexpr TermSize size{160, 50, 6, 13};
    auto painter = makeSixelPainter(ColorDepth::indexed256);
    PixelTerm term(size.cols, size.rows, size.cellWidth, size.cellHeight);
    std::string out;
    Framebuffer fb = page("TEXT", "MORE TEXT");
    for (int c = 1; c < 16; ++c) fb.set(40 * c, 50, static_cast<std::uint8_t>(c));  // stars
    painter->paint(fb, size, out, false);
    term.run(out);
    // The picture spans 49 rows and the width 4:3 gives them, centred.
    const int ph = 49 * 13, pw = static_cast<int>(std::lround(49 * 13 / 6.0 * 4 / 3)) * 6;
    const int left = (160 * 6 - pw) / 2 / 6 * 6;
    auto at = [&](int fx, int fy) { return term.pixel(left + over(fx, 640, pw), over(fy, 480, ph)); };
    for (const auto& [fx, fy] :
         {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 0}, {0, 240}, {639, 240}, {320, 479}})
        EXPECT_EQ(at(fx, fy), shown(15)) << "frame at " << fx << "," << fy;
    EXPECT_EQ(at(1, 240), shown(1));
    EXPECT_EQ(at(320, 240), shown(0));
    for (int c = 1; c < 16; ++c) EXPECT_EQ(at(40 * c, 50), shown(c)) << "a lone pixel of colour " << c;
    for (int px = 0; px < 160 * 6; ++px) EXPECT_EQ(term.pixel(px, 49 * 13), kUnset) << "last row at " << px;
    EXPECT_TRUE(term.shows("MORE TEXT"));
}

TEST(SixelPainter, ALineThatMovesRedrawsLittle) {
    constexpr TermSize size{160, 50, 6, 13};
    auto painter = makeSixelPainter(ColorDepth::indexed256);
    PixelTerm term(size.cols, size.rows, size.cellWidth, size.cellHeight);
    Framebuffer fb(640, 480);
    std::string out;
    painter->paint(fb, size, out, false);
    term.run(out);
    const long whole = term.sixelArea;
    drawLine(fb, 300, 200, 330, 215, 14);
    out.clear();
    painter->paint(fb, size, out, false);
    term.run(out);
    EXPECT_LT(term.sixelArea - whole, whole / 20) << "a small line redrew much of the picture";
    EXPECT_EQ(term.pixel((160 * 6 - 852) / 2 / 6 * 6 + over(300, 640, 852), over(200, 480, 637)), shown(14));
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
        PixelTerm term(c.size.cols, c.size.rows, c.size.cellWidth, c.size.cellHeight);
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

struct ProbeCase {
    const char* name;
    std::string replies;
    bool done;
    PictureMode mode;
    SixelLimits limits;
    int cellWidth, cellHeight;
};

// As Debian 12's terminals answer kProbeQuery (the kitty query, XTSMGRAPHICS,
// the cell size, device attributes).
std::vector<ProbeCase> probeCases() {
    return {
        {"XtermVt340", "\x1b[?2;0;960;650S\x1b[?63;1;2;4;6;9;15;16;22;28c", true, PictureMode::sixel, {960, 650}, 0, 0},
        {"Xterm", "\x1b[?2;3S\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true, PictureMode::braille, {}, 0, 0},
        {"Mlterm", "\x1b[?1;3;0S\x1b[6;19;10t\x1b[?63;1;2;3;4;6;7;15;18;22;29c", true, PictureMode::sixel, {}, 10, 19},
        {"Kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[?62;c", true, PictureMode::kitty, {}, 9, 18},
        {"Tmux", "\x1b[?1;2c", true, PictureMode::braille, {}, 0, 0},
        {"NotYetAll", "\x1b[?2;0;960;650S\x1b[?63;1;2;4", false, PictureMode::braille, {960, 650}, 0, 0},
        {"KeysFirst", "ab\x1b[A\x1b[?2;0;800;600S\x1b[?62;4c", true, PictureMode::sixel, {800, 600}, 0, 0},
        {"Nothing", "", false, PictureMode::braille, {}, 0, 0},
    };
}

class Probe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, RepliesRead) {
    const ProbeCase& c = GetParam();
    const ProbeResult r = readProbeReplies(c.replies);
    EXPECT_EQ(r.done, c.done);
    EXPECT_EQ(r.mode, c.mode);
    EXPECT_EQ(r.sixelLimits, c.limits);
    EXPECT_EQ(r.cellWidth, c.cellWidth);
    EXPECT_EQ(r.cellHeight, c.cellHeight);
}

INSTANTIATE_TEST_SUITE_P(Terminals, Probe, ::testing::ValuesIn(probeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PictureModeChoice, AForcedModeTheTerminalLacksGivesWay) {
    ProbeResult xterm = readProbeReplies("\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c");
    ProbeResult vt340 = readProbeReplies("\x1b[?63;1;2;4;6;9;15;16;22;28c");
    ProbeResult kitty = readProbeReplies("\x1b_Gi=31;OK\x1b\\\x1b[?62;c");
    ProbeResult both = readProbeReplies("\x1b_Gi=31;OK\x1b\\\x1b[?62;4c");
    ProbeResult silent;  // no reply in time
    struct Case {
        const char* asked;
        const ProbeResult* probe;
        PictureMode mode;
        bool noted;
    };
    const Case cases[] = {
        {"sixel", &xterm, PictureMode::braille, true},     {"kitty", &xterm, PictureMode::braille, true},
        {"kitty", &vt340, PictureMode::sixel, true},       {"sixel", &kitty, PictureMode::kitty, true},
        {"sixel", &vt340, PictureMode::sixel, false},      {"kitty", &kitty, PictureMode::kitty, false},
        {"sixel", &both, PictureMode::sixel, false},       {"sixel", &silent, PictureMode::sixel, false},
        {"auto", &vt340, PictureMode::sixel, false},       {"auto", &kitty, PictureMode::kitty, false},
        {"auto", &xterm, PictureMode::braille, false},     {"auto", nullptr, PictureMode::braille, false},
        {"symbols", nullptr, PictureMode::symbols, false}, {"braille", nullptr, PictureMode::braille, false},
    };
    for (const Case& c : cases) {
        std::string note;
        EXPECT_EQ(choosePictureMode(c.asked, c.probe, note), c.mode) << c.asked;
        EXPECT_EQ(!note.empty(), c.noted) << c.asked << ": " << note;
    }
    std::string note;
    choosePictureMode("sixel", &xterm, note);
    EXPECT_EQ(note, "the terminal shows no sixel pictures, so it was drawn with braille instead");
    EXPECT_TRUE(needsProbe("sixel", true)) << "asked for pictures inside tmux, it still asks";
    EXPECT_FALSE(needsProbe("auto", true));
    EXPECT_FALSE(needsProbe("braille", false));
}

}  // namespace
}  // namespace demo3d::display::term
