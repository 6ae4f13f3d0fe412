// The diff encoder and the other pure pieces of output: only changes are sent,
// and what is sent puts the terminal into the state of the grid.
#include "display/backends/terminal/encode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "display/backends/terminal/painter.h"
#include "display/backends/terminal/probe.h"
#include "tests/terminal/miniterm.h"

namespace demo3d::display::term {
namespace {

// What a cell must look like on MiniTerm, in 256-colour mode.
int colour256(int c) {
    // The expected index comes from the encoder itself: a one-cell picture filled with c goes
    // through a new CellEncoder and a new MiniTerm, and the background that arrives is the answer.
    // expectShows therefore compares a diffed screen with a freshly sent cell, not with a colour
    // table of its own.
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
    // Both sides must be in one numbering. In 16 colours the terminal's code is turned back into a
    // picture colour; in 256 colours the picture colour is turned into the terminal's index
    // instead.
    auto shown = [&](int code) { return depth == ColorDepth::ansi16 ? colorOfAnsi(code) : code; };
    auto wanted = [&](int c) { return depth == ColorDepth::ansi16 ? c : colour256(c); };
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < t.cols; ++c) {
            const Cell& cell = g.at(c, r);
            const int i = r * t.cols + c;
            // A fatal failure leaves only this function, so a caller that loops has to ask for it
            // itself.
            ASSERT_EQ(t.ch[i], cell.ch) << c << "," << r;
            // kAnyColor leaves the colour open, so whatever the terminal still holds there is
            // accepted.
            if (cell.bg != kAnyColor) {
                EXPECT_EQ(shown(t.bg[i]), wanted(cell.bg)) << c << "," << r;
            }
            if (cell.fg != kAnyColor) {
                EXPECT_EQ(shown(t.fg[i]), wanted(cell.fg)) << c << "," << r;
            }
        }
}

// Encoder and terminal live through a whole test, because each diff builds on what was sent
// before. All output has to reach term through send(), or the screen and the encoder's idea of it
// would part.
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

    // One pixel touches one cell, so 40 bytes must do for the move, the colours and the character.
    // A whole screen takes more than 80 * 24 = 1920.
    fb.set(320, 240, 15);
    const std::string one = send();
    expectShows(term, grid);
    EXPECT_LT(one.size(), 40u);

    // The picture is the same as in the last send(), so only invalidate() can account for a full
    // screen here.
    encoder.invalidate();
    const std::string all = send();
    EXPECT_GT(all.size(), 80u * 24u);
    expectShows(term, grid);
}

TEST_F(Encoder, ScatteredChangesStayCorrect) {
    send();
    // Changes close together on one row (bridged) and far apart (jumps).
    for (int x : {100, 108, 116, 300, 630}) fb.set(x, 200, 9);
    // These fall between the first three pixels in another colour, so the short stretch may need
    // colour switches as well as moves.
    for (int x : {104, 112}) fb.set(x, 200, 14);
    fb.set(639, 479, 13);  // the last cell: no wrap, no scroll
    send();
    expectShows(term, grid);
    // An emptied picture is a change too: cells that showed something must be sent again as blank.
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
            // The fixed seed gives the same frames on every run. The shift drops the low bits,
            // which repeat after few steps in a generator that wraps at a power of two.
            auto next = [&] { return (s = s * 1103515245u + 12345u) >> 8; };
            for (int frame = 0; frame < 40; ++frame) {
                // Each frame starts from an empty picture while encoder and terminal carry on, so
                // the diff has to erase the last frame as well as draw this one.
                Framebuffer fb(640, 480);
                for (int i = 0; i < 12; ++i) {
                    const Coord x = static_cast<Coord>(next() % 640), y = static_cast<Coord>(next() % 480);
                    // The offsets run from -100 to 99, so a line can end outside the picture.
                    // Colours run from 1 to 15, leaving out 0, the background.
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
                // Stops at the first broken frame; later ones would be diffs against a screen
                // already wrong.
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

TEST_F(Encoder, ResizeSendsTheWholeScreen) {
    send();
    layout = fitPicture(100, 30, 2.0);
    // The new terminal is blank and invalidate() is not called: the changed grid size alone must
    // make the encoder send all 3000 cells.
    term = MiniTerm(100, 30);
    const std::string out = send();
    EXPECT_GT(out.size(), 100u * 30u);
    expectShows(term, grid);
}

TEST(ColorDepth, FromTheEnvironment) {
    // The first argument is enough for truecolor, whatever the second says. An empty one counts
    // like a null one, and with nothing known the answer is the smallest depth.
    EXPECT_EQ(colorDepthFor("truecolor", "xterm"), ColorDepth::truecolor);
    EXPECT_EQ(colorDepthFor("24bit", nullptr), ColorDepth::truecolor);
    EXPECT_EQ(colorDepthFor(nullptr, "xterm-256color"), ColorDepth::indexed256);
    EXPECT_EQ(colorDepthFor("", "screen"), ColorDepth::ansi16);
    EXPECT_EQ(colorDepthFor(nullptr, nullptr), ColorDepth::ansi16);
}

TEST(ColorDepth, SixteenColoursUseTheAnsiOrder) {
    Framebuffer fb(2, 2);
    fb.set(0, 0, 1), fb.set(0, 1, 1);    // blue: ANSI 34
    fb.set(1, 0, 12), fb.set(1, 1, 12);  // light red: ANSI 91
    CellGrid g;
    g.build(fb, Layout{1, 1, 0, 0, 1, 1});
    std::string out;
    CellEncoder(ColorDepth::ansi16).encode(g, out);
    // Two lit colours, no black: one is the background.
    EXPECT_TRUE(out.find("34") != std::string::npos || out.find("44") != std::string::npos) << out;
    // The picture counts blue as 1 and light red as 12, ANSI as 4 and 9. Blue is thus 30 + 4 as
    // foreground or 40 + 4 as background, light red 90 + 1 or 100 + 1.
    EXPECT_TRUE(out.find("91") != std::string::npos || out.find("101") != std::string::npos) << out;
}

TEST(Probe, ReadsTheReplies) {
    struct Case {
        const char* replies;
        bool done;
        PictureMode mode;
    } cases[] = {
        {"", false, PictureMode::braille},
        {"\x1b[?62;", false, PictureMode::braille},  // not complete yet
        {"\x1b[?62;22c", true, PictureMode::braille},
        {"\x1b[?62;4;22c", true, PictureMode::sixel},
        {"\x1b[?4c", true, PictureMode::sixel},
        {"\x1b_Gi=31;OK\x1b\\\x1b[?62;c", true, PictureMode::kitty},
        {"\x1b[?64;14c", true, PictureMode::braille},
    };
    for (const Case& c : cases) {
        // The final c of the attributes reply completes the probe. A 4 means sixel only as a whole
        // parameter: 62;4;22 has it, 64;14 does not. Kitty's OK comes ahead of that reply and
        // decides the mode.
        const ProbeResult r = readProbeReplies(c.replies);
        EXPECT_EQ(r.done, c.done) << c.replies + 1;
        // Until the replies are complete the mode is not settled, so it is not compared.
        if (c.done) {
            EXPECT_EQ(r.mode, c.mode) << c.replies + 1;
        }
    }
    // Either sign is enough: a tmux value under a plain xterm, or a screen terminal name without
    // one.
    EXPECT_TRUE(insideMultiplexer("/tmp/tmux-1000/default,1,0", "xterm"));
    EXPECT_TRUE(insideMultiplexer(nullptr, "screen-256color"));
    EXPECT_FALSE(insideMultiplexer(nullptr, "xterm-256color"));
}

std::string unbase64(const std::string& in) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int have = 0;
    for (char c : in) {
        const std::size_t v = digits.find(c);
        if (v == std::string::npos) continue;  // padding
        bits = (bits << 6) | static_cast<unsigned>(v);
        have += 6;
        if (have >= 8) {
            have -= 8;
            // For "TQ==", T is 19 and Q is 16, so bits is 1232 with 12 held; shifted right by 4 it
            // gives 77, the letter M. The 4 bits left over are filler and are never written.
            out.push_back(static_cast<char>(bits >> have & 0xFF));
        }
    }
    return out;
}

TEST(Kitty, PayloadIsThePictureCompressed) {
    std::vector<std::uint8_t> rgb(40 * 30 * 3);
    // The pattern repeats every 251 bytes and a row has 120, so no two rows are alike and a
    // misplaced row would show.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 % 251);
    std::string out;
    encodeKittyImage(rgb.data(), 40, 30, 8, 4, out);
    std::string payload;
    for (std::size_t at = 0; (at = out.find("\x1b_G", at)) != std::string::npos;) {
        const std::size_t semi = out.find(';', at), end = out.find("\x1b\\", at);
        payload += out.substr(semi + 1, end - semi - 1);
        at = end;
    }
    const std::string packed = unbase64(payload);
    std::vector<std::uint8_t> back(rgb.size());
    // uncompress reads size as the room in back and overwrites it with the bytes written, so a
    // picture cut short shows in the next check.
    uLongf size = back.size();
    ASSERT_EQ(uncompress(back.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()), Z_OK);
    EXPECT_EQ(size, rgb.size());
    EXPECT_EQ(back, rgb);
}

TEST(Kitty, ChunksAreBoundedAndOnlyTheFirstHasTheKeys) {
    // Noise compresses badly: several chunks.
    std::vector<std::uint8_t> rgb(64 * 64 * 3);
    unsigned s = 1;
    // 12288 bytes that hardly shrink make about 16384 base64 characters, well over one chunk.
    for (auto& b : rgb) b = static_cast<std::uint8_t>((s = s * 1103515245 + 12345) >> 16);
    std::string out;
    encodeKittyImage(rgb.data(), 64, 64, 20, 10, out);
    std::vector<std::string> chunks;
    for (std::size_t at = 0; (at = out.find("\x1b_G", at)) != std::string::npos;) {
        const std::size_t end = out.find("\x1b\\", at);
        ASSERT_NE(end, std::string::npos);
        chunks.push_back(out.substr(at + 3, end - at - 3));
        at = end;
    }
    ASSERT_GT(chunks.size(), 1u);
    EXPECT_EQ(chunks.front().rfind("a=T,f=24,o=z,", 0), 0u);
    EXPECT_NE(chunks.front().find("s=64,v=64,c=20,r=10"), std::string::npos);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const std::size_t semi = chunks[i].find(';');
        // The limit of 4096 applies to the payload alone, so the keys and the semicolon are taken
        // off first.
        EXPECT_LE(chunks[i].size() - semi - 1, 4096u);
        const bool last = i + 1 == chunks.size();
        // m=1 announces another chunk and m=0 ends the image; a wrong 0 would cut it off early.
        EXPECT_NE(chunks[i].find(last ? "m=0;" : "m=1;"), std::string::npos) << i;
        if (i > 0) {
            EXPECT_EQ(chunks[i].rfind("m=", 0), 0u);
        }
    }
}

}  // namespace
}  // namespace demo3d::display::term
