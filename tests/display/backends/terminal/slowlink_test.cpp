// The program on a pseudo-terminal of our own, at the far end of a slow line
// or of one that stops: a key still ends the animation at once, a stop signal
// still ends the run with its outputs whole. And terminals that can draw
// nothing, or no more than ASCII, get what they can show.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/gifread.h"
#include "tests/support/png.h"
#include "tests/support/slowterminal.h"
#include "tests/support/tempdir.h"

namespace {

using namespace std::chrono_literals;
using demo3d::testing::ScreenModel;
using demo3d::testing::SlowTerminal;

const char kBegin[] = "Press any key to begin";
const char kClosingLast[] = "Marrowby, OH 45099";

// Terminals of our own in a terminfo folder made once: one that cannot move
// its cursor, xterm without its line-drawing characters, and xterm with eight
// colours. "" without tic.
const std::string& ownTerminfo() {
    static demo3d::testing::TempDir dir("terminfo");
    static const std::string path = [&]() -> std::string {
        if (!demo3d::testing::installed("tic")) return "";
        std::ofstream(dir.file("own.src"))
            << "nocup|a terminal that cannot move its cursor,\n\tam, cols#80, bel=^G, cr=\\r,\n"
            << "nolines|xterm without line drawing,\n\tacsc@, use=xterm-256color,\n"
            << "eight|xterm with eight colours,\n\tcolors#8, pairs#64, use=xterm-256color,\n";
        demo3d::testing::Child tic({"tic", "-x", "-o", dir.path(), dir.file("own.src")});
        return tic.waitExit(20s) == 0 ? dir.path() : "";
    }();
    return path;
}

// "TERMINFO=" in `env` becomes the folder of the entries above; false where
// they cannot be made.
bool withOwnTerminfo(std::vector<std::string>& env) {
    for (std::string& e : env)
        if (e == "TERMINFO=") {
            if (ownTerminfo().empty()) return false;
            e += ownTerminfo();
        }
    return true;
}

bool pageFramed(const ScreenModel& s) { return s.anyIn(U'\u2550', U'\u256C'); }

TEST(SlowLine, AKeyStopsTheAnimationWithinASecondOfTheLine) {
    SlowTerminal::Setup setup;
    setup.bytesPerSecond = 960;  // 9600 baud
    SlowTerminal t({"--backend", "terminal", "--seed", "4660"}, setup);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.runUntilShown(kBegin, 30s)) << t.screen().text();
    t.type("a");
    t.run(3s);  // long enough for frames to queue up behind each other
    ASSERT_FALSE(pageFramed(t.screen())) << t.screen().text();
    const std::size_t atKey = t.taken().size();
    t.type("b");
    ASSERT_TRUE(t.run(30s, [&] { return pageFramed(t.screen()); }));
    // What the line carried from the key to the closing page: what was on
    // its way when the key came, and no more than a second of it.
    EXPECT_LT(t.taken().size() - atKey, 960u);
    ASSERT_TRUE(t.run(30s, [&] { return t.screen().shows(kClosingLast) && !t.screen().anyIn(U'\u2801', U'\u28FF'); }))
        << t.screen().text();
    EXPECT_TRUE(t.screen().shows("MARKETING ANNOUNCEMENT"));
    t.type("c");
    EXPECT_EQ(t.waitExit(20s), 0);
    EXPECT_FALSE(t.screen().alternate());
    EXPECT_TRUE(t.screen().cursorShown());
}

// Over a far link the answers come back half a second late: several pieces
// must be on their way at once, or a page takes a round trip for every few
// hundred bytes (160x50's title page is about 10 KB).
TEST(FarLink, TheTitlePageIsWholeWithinAFewRoundTrips) {
    for (const auto& [cols, rows] : {std::pair{80, 24}, {160, 50}}) {
        SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
        SlowTerminal::Setup setup;
        setup.cols = cols;
        setup.rows = rows;
        SlowTerminal near({"--backend", "terminal", "--seed", "4660"}, setup);
        ASSERT_TRUE(near.runUntilShown(kBegin, 30s));
        near.run(1s);
        const std::string whole = near.screen().text();
        setup.answerDelay = 500ms;
        SlowTerminal far({"--backend", "terminal", "--seed", "4660"}, setup);
        ASSERT_TRUE(far.started());
        // The probe's answer, then a first small piece: two round trips; a
        // few more to learn how much the link holds.
        EXPECT_TRUE(far.run(8 * setup.answerDelay, [&] { return far.screen().text() == whole; }))
            << far.screen().text();
        far.type("a");
        far.run(1s);
        far.type("b");
        ASSERT_TRUE(far.runUntilShown(kClosingLast, 30s)) << far.screen().text();
        far.type("c");
        EXPECT_EQ(far.waitExit(20s), 0);
    }
}

struct FrozenCase {
    const char* name;
    bool answers;  // a terminal that never answers gets everything the system queues for it
    int sig;
};

void PrintTo(const FrozenCase& c, std::ostream* os) { *os << c.name; }

class FrozenLine : public ::testing::TestWithParam<FrozenCase> {};

TEST_P(FrozenLine, AStopSignalEndsTheRunWithItsOutputsWhole) {
    const FrozenCase& c = GetParam();
    demo3d::testing::TempDir dir("frozen");
    SlowTerminal::Setup setup;
    setup.answers = c.answers;
    setup.dir = dir.path();
    SlowTerminal t({"--backend", "terminal", "--seed", "4660", "--record", "r.gif", "--capture", "title=t.png"}, setup);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.runUntilShown(kBegin, 30s)) << t.screen().text();
    t.type("a");
    t.run(1s);
    t.pause(true);  // a frozen session, a paused pane
    t.run(2s);
    ASSERT_EQ(t.status(), std::nullopt);
    t.signal(c.sig);
    EXPECT_EQ(t.waitExit(10s), 128 + c.sig) << "still waiting on the terminal";
    EXPECT_EQ(t.diedOf(), c.sig) << "its parent sees an exit, not the signal";
    for (const std::string& name : dir.names()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    EXPECT_TRUE(demo3d::testing::readPng(dir.file("t.png")));
    demo3d::testing::DecodedGif gif;
    std::string why;
    ASSERT_TRUE(demo3d::testing::decodeGifFile(dir.file("r.gif"), gif, why)) << why;
    EXPECT_GE(gif.frames.size(), 2u);
    // Going on again, it finds its screen given back.
    t.pause(false);
    t.waitExit(10s);
    EXPECT_FALSE(t.screen().alternate());
    EXPECT_TRUE(t.screen().cursorShown());
}

INSTANTIATE_TEST_SUITE_P(Signals, FrozenLine,
                         ::testing::Values(FrozenCase{"AnsweringTerm", true, SIGTERM},
                                           FrozenCase{"AnsweringHup", true, SIGHUP},
                                           FrozenCase{"SilentTerm", false, SIGTERM},
                                           FrozenCase{"SilentInt", false, SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    std::vector<std::string> env;
    const char* why;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, ATerminalThatCannotDrawIsToldSoWithNoEscapeCodes) {
    const RefusedCase& c = GetParam();
    SlowTerminal::Setup setup;
    setup.env = c.env;
    if (!withOwnTerminfo(setup.env)) GTEST_SKIP() << "tic is not installed";
    for (const char* backend : {"terminal", "auto"}) {
        SlowTerminal t({"--backend", backend}, setup);
        ASSERT_TRUE(t.started());
        EXPECT_EQ(t.waitExit(20s), 1) << backend;
        EXPECT_NE(t.taken().find("This program requires EGA or VGA graphics"), std::string::npos) << t.taken();
        EXPECT_NE(t.taken().find(c.why), std::string::npos) << t.taken();
        EXPECT_EQ(t.taken().find('\x1b'), std::string::npos) << backend;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Terms, Refused,
    ::testing::Values(RefusedCase{"Dumb", {"TERM=dumb"}, "TERM=dumb: the terminal cannot move its cursor"},
                      RefusedCase{"Unset", {"TERM"}, "TERM is not set"},
                      RefusedCase{"NoCursorAddressing",
                                  {"TERM=nocup", "TERMINFO="},
                                  "TERM=nocup: the terminal cannot move its cursor"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CharsetCase {
    const char* name;
    std::vector<std::string> env;
    bool eightBit;     // bytes beyond ASCII
    bool decLines;     // the frame drawn with the DEC line-drawing set
    bool braille;      // the animation in braille
    int colours;       // what the terminal has: 8 (as the Linux console), 0 (none), 256
    char32_t topLeft;  // of a page's frame
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

class Charsets : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(Charsets, AWholeRunInWhatTheTerminalShows) {
    const CharsetCase& c = GetParam();
    SlowTerminal::Setup setup;
    setup.env = c.env;
    if (!withOwnTerminfo(setup.env)) GTEST_SKIP() << "tic is not installed";
    SlowTerminal t({"--backend", "terminal", "--seed", "4660"}, setup);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.runUntilShown(kBegin, 30s)) << t.screen().text();
    EXPECT_TRUE(t.screen().shows("THREE DIMENSIONAL GRAPHIC ANIMATION DEMO"));
    // The frame's corner: the picture is 4:3 in the middle of 80 columns.
    EXPECT_EQ(t.screen().at(8, 0), c.topLeft) << t.screen().text();
    t.type("a");
    t.run(1500ms);
    EXPECT_EQ(t.screen().anyIn(U'\u2801', U'\u28FF'), c.braille) << t.screen().text();
    if (!c.braille) {
        EXPECT_FALSE(t.screen().anyIn(0x80, 0x10FFFF)) << t.screen().text();
    }
    t.type("b");
    ASSERT_TRUE(t.runUntilShown(kClosingLast, 30s)) << t.screen().text();
    t.type("c");
    ASSERT_EQ(t.waitExit(20s), 0);
    const std::string& all = t.taken();
    EXPECT_EQ(std::any_of(all.begin(), all.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; }),
              c.eightBit);
    EXPECT_EQ(all.find("\x1b(0") != std::string::npos, c.decLines);
    if (c.colours < 256) {
        // Every colour code one the terminal knows: with eight colours no
        // bright backgrounds, no palettes; with none, bold alone.
        bool bold = false;
        for (std::size_t at = all.find("\x1b["); at != std::string::npos; at = all.find("\x1b[", at + 2)) {
            const std::size_t end = all.find_first_not_of("0123456789;", at + 2);
            if (end == std::string::npos || all[end] != 'm') continue;
            std::size_t from = at + 2;
            while (from < end) {
                const std::size_t semi = std::min(all.find(';', from), end);
                const int code = semi > from ? std::stoi(all.substr(from, semi - from)) : 0;
                if (c.colours == 0)
                    EXPECT_LE(code, 1) << "code " << code;
                else
                    EXPECT_TRUE(code <= 1 || code == 22 || (code >= 30 && code <= 37) || (code >= 40 && code <= 47))
                        << "code " << code;
                bold = bold || code == 1;
                from = semi + 1;
            }
        }
        EXPECT_TRUE(bold) << "the bright colours are bold";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, Charsets,
    ::testing::Values(
        CharsetCase{"Utf8", {}, true, false, true, 256, U'\u2554'},
        CharsetCase{"CLocale", {"LANG=C"}, false, true, false, 256, U'\u250C'},
        CharsetCase{
            "CLocaleWithoutLineDrawing", {"LANG=C", "TERM=nolines", "TERMINFO="}, false, false, false, 256, U'+'},
        CharsetCase{"LinuxConsole", {"TERM=linux"}, true, false, false, 8, U'\u2554'},
        CharsetCase{"LinuxConsoleInTheCLocale", {"TERM=linux", "LANG=C"}, false, true, false, 8, U'\u250C'},
        CharsetCase{"EightColours", {"TERM=eight", "TERMINFO="}, true, false, true, 8, U'\u2554'},
        CharsetCase{"Vt100", {"TERM=vt100"}, true, false, true, 0, U'\u2554'}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
