// How many colours a terminal gets, and what each looks like there.
#include "display/backends/terminal/colors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/backends/terminal/encode.h"
#include "tests/support/miniterm.h"

namespace demo3d::display::term {
namespace {

TEST(ColorDepth, FromTheEnvironment) {
    EXPECT_EQ(colorDepthFor("truecolor", "xterm"), ColorDepth::truecolor);
    EXPECT_EQ(colorDepthFor("24bit", nullptr), ColorDepth::truecolor);
    EXPECT_EQ(colorDepthFor(nullptr, "xterm-256color"), ColorDepth::indexed256);
    EXPECT_EQ(colorDepthFor("", "screen"), ColorDepth::ansi16);
    EXPECT_EQ(colorDepthFor(nullptr, nullptr), ColorDepth::ansi16);
    EXPECT_EQ(colorDepthFor(nullptr, "linux"), ColorDepth::ansi8);
    EXPECT_EQ(colorDepthFor("", "linux-16color"), ColorDepth::ansi8);
    EXPECT_EQ(colorDepthFor("truecolor", "linux"), ColorDepth::truecolor);
    // What the terminfo entry has, where there is one.
    EXPECT_EQ(colorDepthFor(nullptr, "vt100", 0), ColorDepth::monochrome);
    EXPECT_EQ(colorDepthFor("truecolor", "vt100", 0), ColorDepth::monochrome);
    EXPECT_EQ(colorDepthFor(nullptr, "xterm", 8), ColorDepth::ansi8);
    EXPECT_EQ(colorDepthFor(nullptr, "xterm-16color", 16), ColorDepth::ansi16);
    EXPECT_EQ(colorDepthFor(nullptr, "xterm-88color", 88), ColorDepth::ansi16);
    EXPECT_EQ(colorDepthFor(nullptr, "xterm-direct", 16777216), ColorDepth::truecolor);
    EXPECT_EQ(colorDepthFor("truecolor", "xterm", 8), ColorDepth::truecolor);
}

TEST(ColorDepth, EightColoursShowEachColourWhateverCameBefore) {
    // Bars of every lit colour, bright and dark in turn, then the other way:
    // with eight colours a bright one is bold, which stays on until turned off.
    const std::vector<int> orders[] = {{12, 4, 9, 1, 15, 7, 14, 6, 10, 2, 11, 3, 13, 5, 8},
                                       {4, 12, 1, 9, 7, 15, 6, 14, 2, 10, 3, 11, 5, 13, 8}};
    const Layout layout{15, 1, 0, 0, 15, 1};
    CellEncoder encoder(ColorDepth::ansi8, Charset::utf8);
    MiniTerm term(15, 1);
    term.ansi8 = true;
    for (const std::vector<int>& order : orders) {
        Framebuffer fb(600, 8);
        for (Coord y = 0; y < 8; ++y)
            for (Coord x = 0; x < 600; ++x)
                fb.set(x, y, static_cast<std::uint8_t>(order[static_cast<std::size_t>(x / 40)]));
        CellGrid grid;
        grid.build(fb, layout, Dots::braille, Glyphs::console);
        std::string out;
        encoder.encode(grid, out);
        term.run(out);
        for (int c = 0; c < 15; ++c) EXPECT_EQ(colorOfAnsi(term.fg[c]), order[c]) << "bar " << c << " in " << out;
    }
}

}  // namespace
}  // namespace demo3d::display::term
