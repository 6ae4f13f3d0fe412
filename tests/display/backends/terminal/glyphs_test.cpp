// The characters drawn where a terminal has no braille or quadrants: ASCII
// that looks like the dots, and on the Linux console only what its fonts hold.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "display/backends/terminal/braille.h"
#include "display/backends/terminal/cells.h"
#include "pages/finalpage.h"
#include "pages/intropage.h"
#include "tests/support/testhost.h"

namespace demo3d::display::term {
namespace {

// Dots as rows top down, the left and right dot of each: "#." the left lit.
unsigned dots(const char* rows) {
    unsigned bits = 0;
    for (int i = 0; i < 8; ++i)
        if (rows[i] == '#') bits |= brailleBit(i & 1, i / 2);
    return bits;
}

TEST(AsciiArt, LooksLikeTheDots) {
    const struct {
        const char* dots;
        char ch;
    } cases[] = {
        {"........", ' '},
        {"########", '#'},
        // Lines across at each height, down either side, and both diagonals.
        {"##......", '-'},
        {"..##....", '-'},
        {"....##..", '-'},
        {"......##", '_'},
        {"#.#.#.#.", '|'},
        {".#.#.#.#", '|'},
        {".#.##.#.", '/'},
        {"#.#..#.#", '\\'},
        {"...##...", '/'},
        {"..#..#..", '\\'},
        // Stars.
        {"....#...", '.'},
        {".......#", '.'},
        {"#.......", '\''},
        // Between two: the nearest, the earlier of equals.
        {"#.#.#.##", '|'},
        {"..###...", '-'},
        {"####.###", '#'},
    };
    for (const auto& c : cases) EXPECT_EQ(asciiArt(dots(c.dots)), c.ch) << c.dots;
    for (unsigned bits = 0; bits < 256; ++bits) {
        const char ch = asciiArt(bits);
        EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << bits;
        EXPECT_EQ(ch == ' ', bits == 0) << "a lit dot lost, or an unlit one drawn: " << bits;
    }
}

// The code points a PSF console font (gzipped, version 1 or 2) has glyphs
// for, from its Unicode table; sequences are left out.
std::set<char32_t> fontGlyphs(const std::string& path) {
    std::vector<unsigned char> d;
    if (gzFile f = gzopen(path.c_str(), "rb")) {
        unsigned char buf[65536];
        int n;
        while ((n = gzread(f, buf, sizeof buf)) > 0) d.insert(d.end(), buf, buf + n);
        gzclose(f);
    }
    std::set<char32_t> glyphs;
    auto u32 = [&](std::size_t at) {
        return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<unsigned>(d[at + 3]) << 24;
    };
    if (d.size() > 4 && d[0] == 0x36 && d[1] == 0x04 && (d[2] & 6)) {
        std::size_t at = 4 + static_cast<std::size_t>(d[2] & 1 ? 512 : 256) * d[3];
        bool sequence = false;
        for (; at + 1 < d.size(); at += 2) {
            const unsigned u = d[at] | d[at + 1] << 8;
            if (u == 0xFFFF)
                sequence = false;
            else if (u == 0xFFFE)
                sequence = true;
            else if (!sequence)
                glyphs.insert(u);
        }
    } else if (d.size() > 32 && d[0] == 0x72 && d[1] == 0xb5 && d[2] == 0x4a && d[3] == 0x86 && (u32(12) & 1)) {
        std::size_t at = u32(8) + static_cast<std::size_t>(u32(16)) * u32(20);
        bool sequence = false;
        while (at < d.size()) {
            const unsigned char b = d[at];
            if (b == 0xFF || b == 0xFE) {
                sequence = b == 0xFE;
                ++at;
                continue;
            }
            const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
            char32_t c = extra == 0 ? b : b & (0x3F >> extra);
            for (int k = 1; k <= extra && at + k < d.size(); ++k) c = (c << 6) | (d[at + k] & 0x3F);
            if (!sequence) glyphs.insert(c);
            at += 1 + static_cast<std::size_t>(extra);
        }
    }
    return glyphs;
}

// The screen as the page leaves it for its key.
Framebuffer grab(void (*draw)(Graphics&, const Scene&)) {
    Program p = testing::startedProgram(false);
    draw(p.graphics, p.scene);
    return *p.screen();
}

// Lines and stars of every colour all over.
Framebuffer busyFrame(unsigned seed) {
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    Framebuffer fb(640, 480);
    for (int i = 0; i < 40; ++i) {
        const Coord x = static_cast<Coord>(next() % 640), y = static_cast<Coord>(next() % 480);
        drawLine(fb, x, y, static_cast<Coord>(x + next() % 300 - 150), static_cast<Coord>(y + next() % 300 - 150),
                 static_cast<std::uint8_t>(1 + next() % 15));
    }
    for (int i = 0; i < 300; ++i)
        fb.set(static_cast<Coord>(next() % 640), static_cast<Coord>(next() % 480),
               static_cast<std::uint8_t>(1 + next() % 15));
    return fb;
}

// Debian's console fonts for the Latin and Unicode character sets: those
// that console-setup loads for most locales.
std::vector<std::filesystem::path> consoleFonts() {
    std::vector<std::filesystem::path> fonts;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/usr/share/consolefonts", ec)) {
        const std::string name = e.path().filename().string();
        if ((name.starts_with("Lat") || name.starts_with("Uni")) && name.ends_with(".psf.gz"))
            fonts.push_back(e.path());
    }
    return fonts;
}

TEST(ConsoleFonts, HaveEveryCharacterTheConsoleIsSent) {
    const std::vector<std::filesystem::path> fonts = consoleFonts();
    if (fonts.empty()) GTEST_SKIP() << "no console fonts (console-setup-linux) in /usr/share/consolefonts";
    std::vector<Framebuffer> screens = {grab(intropage), grab(finalpage)};
    for (unsigned seed = 1; seed <= 5; ++seed) screens.push_back(busyFrame(seed));
    // On the console itself, and in a locale without UTF-8, where the DEC
    // line-drawing set goes through the font's Unicode table too.
    for (const Glyphs glyphs : {Glyphs::console, Glyphs::lines}) {
        std::set<char32_t> used;
        for (std::size_t s = 0; s < screens.size(); ++s)
            for (const auto& [cols, rows] : {std::pair{80, 25}, std::pair{128, 48}, std::pair{240, 67}}) {
                CellGrid g;
                // The first two are the pages, framed with line characters.
                g.build(screens[s], fitPicture(cols, rows, 2.0), Dots::braille, glyphs, s < 2);
                for (const Cell& c : g.cells()) used.insert(c.ch);
            }
        for (const auto& font : fonts) {
            const std::set<char32_t> has = fontGlyphs(font.string());
            ASSERT_FALSE(has.empty()) << font << ": no Unicode table read";
            std::string missing;
            for (const char32_t c : used)
                if (!has.count(c)) {
                    char name[16];
                    std::snprintf(name, sizeof name, " U+%04X", static_cast<unsigned>(c));
                    missing += name;
                }
            EXPECT_EQ(missing, "") << font.filename() << (glyphs == Glyphs::console ? " (UTF-8)" : " (DEC lines)");
        }
    }
}

}  // namespace
}  // namespace demo3d::display::term
