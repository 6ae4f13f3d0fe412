// A model terminal for the encoder and painter tests: it runs what they send
// and keeps each cell's character and raw colour codes, and, given a cell
// size in pixels, a pixel layer that sixel pictures draw on as xterm's does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo3d::display::term {

// A pixel no image ever set.
constexpr std::uint32_t kUnset = 0xFF000000;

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
inline Raster readSixels(const std::string& s, std::size_t at, std::vector<std::uint32_t>& pixels, int w, int h, int x0,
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

// Understands what the encoder and the painters send: CUP, CUU, CUD, CUF,
// CUB, CHA, VPA, ED, IND, RI, DECSC, DECRC, CR, BS, SGR and UTF-8 text,
// without autowrap; sixel pictures on the pixel layer, kitty commands
// counted (their pictures lie under the text). Anything else fails the test.
// With eight colours (`ansi8`, as the Linux console), bold makes the
// foreground bright and stays on until turned off, and there are no bright
// backgrounds.
struct MiniTerm {
    int cols, rows;
    int cellWidth = 0, cellHeight = 0;  // 0: no pixel layer
    char32_t blank;
    std::vector<char32_t> ch;
    std::vector<int> fg, bg;
    std::vector<std::uint32_t> pixels;  // (cols * cellWidth) x (rows * cellHeight)
    int x = 0, y = 0, savedX = 0, savedY = 0, curFg = -1, curBg = -1;
    bool ansi8 = false, bold = false;
    int kittyImages = 0, sixelImages = 0;
    long sixelArea = 0;
    // Each sixel picture's place and size, in pixels, in the order they came.
    struct Picture {
        int x, y, width, height;
    };
    std::vector<Picture> sixels;

    // Unwritten cells show '.', so that a test sees what was never sent.
    MiniTerm(int c, int r) : MiniTerm(c, r, 0, 0, U'.') {}
    // A terminal with pixels, whose cells start blank.
    MiniTerm(int c, int r, int w, int h) : MiniTerm(c, r, w, h, U' ') {}

    std::uint32_t pixel(int px, int py) const { return pixels[static_cast<std::size_t>(py) * cols * cellWidth + px]; }

    // Whether a row of text holds `t`.
    bool shows(const std::string& t) const {
        for (int r = 0; r < rows; ++r) {
            std::string line;
            for (int c = 0; c < cols; ++c) line += static_cast<char>(ch[r * cols + c]);
            if (line.find(t) != std::string::npos) return true;
        }
        return false;
    }

    void run(const std::string& s) {
        for (std::size_t i = 0; i < s.size();) {
            if (s[i] == '\x1b' && (s[i + 1] == 'D' || s[i + 1] == 'M')) {  // index, reverse index
                ASSERT_TRUE(s[i + 1] == 'D' ? y < rows - 1 : y > 0) << "would scroll";
                y += s[i + 1] == 'D' ? 1 : -1;
                i += 2;
            } else if (s[i] == '\x1b' && (s[i + 1] == '7' || s[i + 1] == '8')) {
                if (s[i + 1] == '7')
                    savedX = x, savedY = y;
                else
                    x = savedX, y = savedY;
                i += 2;
            } else if (s[i] == '\x1b' && s[i + 1] == '_') {
                const std::size_t end = s.find("\x1b\\", i);
                ASSERT_NE(end, std::string::npos);
                if (s.compare(i, 7, "\x1b_Ga=T,") == 0) ++kittyImages;
                i = end + 2;
            } else if (s[i] == '\x1b' && s[i + 1] == 'P') {
                ASSERT_GT(cellWidth, 0) << "a sixel picture on a terminal without pixels";
                ++sixelImages;
                const Raster r =
                    readSixels(s, i, pixels, cols * cellWidth, rows * cellHeight, x * cellWidth, y * cellHeight);
                sixelArea += static_cast<long>(r.width) * r.height;
                sixels.push_back(Picture{x * cellWidth, y * cellHeight, r.width, r.height});
                // A picture that reaches the last row scrolls xterm's screen,
                // one that reaches the row above it konsole's.
                ASSERT_LE(y * cellHeight + r.height, (rows - 2) * cellHeight) << "the picture reaches the last rows";
                i = r.end;
            } else if (s[i] == '\x1b') {
                ASSERT_EQ(s[i + 1], '[');
                i = control(s, i + 2);
            } else if (s[i] == '\r' || s[i] == '\b') {
                x = s[i] == '\r' ? 0 : std::max(x - 1, 0);
                ++i;
            } else {
                i = text(s, i);
            }
        }
    }

private:
    MiniTerm(int c, int r, int w, int h, char32_t empty)
        : cols(c),
          rows(r),
          cellWidth(w),
          cellHeight(h),
          blank(empty),
          ch(c * r, empty),
          fg(c * r, -1),
          bg(c * r, -1),
          pixels(static_cast<std::size_t>(c * w) * r * h, kUnset) {}

    void clearCell(int col, int row) {
        for (int py = row * cellHeight; py < (row + 1) * cellHeight; ++py)
            for (int px = col * cellWidth; px < (col + 1) * cellWidth; ++px)
                pixels[static_cast<std::size_t>(py) * cols * cellWidth + px] = kUnset;
    }

    // A CSI sequence whose parameters start at j; returns the index past it.
    std::size_t control(const std::string& s, std::size_t j) {
        std::vector<int> p{0};
        while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) {
            if (s[j] == ';')
                p.push_back(0);
            else
                p.back() = p.back() * 10 + (s[j] - '0');
            ++j;
        }
        const char f = s[j];
        const int n = std::max(p[0], 1);
        if (f == 'H') {
            y = std::min(n, rows) - 1;
            x = p.size() > 1 ? std::min(std::max(p[1], 1), cols) - 1 : 0;
        } else if (f == 'C') {
            x = std::min(x + n, cols - 1);
        } else if (f == 'D') {
            x = std::max(x - n, 0);
        } else if (f == 'A') {
            y = std::max(y - n, 0);
        } else if (f == 'B') {
            y = std::min(y + n, rows - 1);
        } else if (f == 'G') {
            x = std::min(n, cols) - 1;
        } else if (f == 'd') {
            y = std::min(n, rows) - 1;
        } else if (f == 'J') {
            EXPECT_EQ(p[0], 2) << "only the whole screen is cleared";
            std::fill(ch.begin(), ch.end(), blank);
            std::fill(fg.begin(), fg.end(), -1);
            std::fill(bg.begin(), bg.end(), curBg);
            std::fill(pixels.begin(), pixels.end(), kUnset);
        } else if (f == 'm') {
            colours(p);
        } else {
            ADD_FAILURE() << "unexpected sequence " << f;
        }
        return j + 1;
    }

    void colours(const std::vector<int>& p) {
        for (std::size_t k = 0; k < p.size(); ++k) {
            const int code = p[k];
            if (code == 0) {
                curFg = curBg = -1, bold = false;
            } else if (ansi8) {
                if (code == 1)
                    bold = true;
                else if (code == 22)
                    bold = false;
                else if (code >= 30 && code <= 37)
                    curFg = code;
                else if (code >= 40 && code <= 47)
                    curBg = code;
                else
                    ADD_FAILURE() << "no such colour code in eight colours: " << code;
            } else if (code == 38 || code == 48) {
                ASSERT_LT(k + 2, p.size());
                // 5;n: one of 256; 2;r;g;b: the colour, kept as 0xRRGGBB.
                if (p[k + 1] == 2) {
                    ASSERT_LT(k + 4, p.size());
                    (code == 38 ? curFg : curBg) = p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4];
                    k += 4;
                } else {
                    (code == 38 ? curFg : curBg) = p[k + 2];
                    k += 2;
                }
            } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
                curFg = code;
            } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
                curBg = code;
            } else {
                ADD_FAILURE() << "no such colour code: " << code;
            }
        }
    }

    // One character at i; returns the index past it.
    std::size_t text(const std::string& s, std::size_t i) {
        char32_t c = static_cast<unsigned char>(s[i]);
        std::size_t n = 1;
        if (c >= 0xE0) {
            c = ((c & 15) << 12) | ((s[i + 1] & 63) << 6) | (s[i + 2] & 63);
            n = 3;
        } else if (c >= 0xC0) {
            c = ((c & 31) << 6) | (s[i + 1] & 63);
            n = 2;
        }
        if (cellWidth > 0) {
            EXPECT_LT(c, 0x80u) << "the pixel modes write pages in ASCII";
            clearCell(x, y);
        }
        ch[y * cols + x] = c;
        fg[y * cols + x] = ansi8 && bold && curFg >= 30 ? curFg + 60 : curFg;
        bg[y * cols + x] = curBg;
        if (x < cols - 1) ++x;
        return i + n;
    }
};

// Our colour number of a 16-colour SGR code (30-37, 90-97, 40-47, 100-107), or -1.
inline int colorOfAnsi(int code) {
    static constexpr int kOurs[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (code >= 30 && code <= 37) return kOurs[code - 30];
    if (code >= 40 && code <= 47) return kOurs[code - 40];
    if (code >= 90 && code <= 97) return 8 + kOurs[code - 90];
    if (code >= 100 && code <= 107) return 8 + kOurs[code - 100];
    return -1;
}

}  // namespace demo3d::display::term
