// The probe: the replies as Debian's terminals send them, and the mode each
// request for pictures comes to.
#include "display/backends/terminal/probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace demo3d::display::term {
namespace {

// One terminal's reply bytes and what readProbeReplies must make of them. The name becomes the
// test's suffix, so it must be unique and hold only letters, digits and underscores.
struct ProbeCase {
    const char* name;
    std::string replies;
    // True once the device attributes reply has come through its closing c; a reply cut off before
    // that leaves it false.
    bool done;
    PictureMode mode;
    SixelLimits limits;
    // Zero without a cell size reply. That reply gives the height first: 6;19;10t means cells 10
    // wide and 19 high.
    int cellWidth, cellHeight;
};

// As Debian 12's terminals answer kProbeQuery (the kitty query, XTSMGRAPHICS,
// the cell size, device attributes).
std::vector<ProbeCase> probeCases() {
    // Attribute 4 in the reply ending in c is what makes a row sixel, as a whole number: 14 does
    // not count. In the reply ending in S, 2;0;960;650 gives limits of 960 by 650, while 2;3 gives
    // none.
    return {
        {"XtermVt340", "\x1b[?2;0;960;650S\x1b[?63;1;2;4;6;9;15;16;22;28c", true, PictureMode::sixel, {960, 650}, 0, 0},
        {"Xterm", "\x1b[?2;3S\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true, PictureMode::braille, {}, 0, 0},
        {"Mlterm", "\x1b[?1;3;0S\x1b[6;19;10t\x1b[?63;1;2;3;4;6;7;15;18;22;29c", true, PictureMode::sixel, {}, 10, 19},
        {"Kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[?62;c", true, PictureMode::kitty, {}, 9, 18},
        {"Tmux", "\x1b[?1;2c", true, PictureMode::braille, {}, 0, 0},
        {"NotYetAll", "\x1b[?2;0;960;650S\x1b[?63;1;2;4", false, PictureMode::braille, {960, 650}, 0, 0},
        {"KeysFirst", "ab\x1b[A\x1b[?2;0;800;600S\x1b[?62;4c", true, PictureMode::sixel, {800, 600}, 0, 0},
        {"Nothing", "", false, PictureMode::braille, {}, 0, 0},
        {"AttributesCutShort", "\x1b[?62;", false, PictureMode::braille, {}, 0, 0},
        {"SixelAlone", "\x1b[?4c", true, PictureMode::sixel, {}, 0, 0},
        {"Attribute14IsNotSixel", "\x1b[?64;14c", true, PictureMode::braille, {}, 0, 0},
    };
}

class Probe : public ::testing::TestWithParam<ProbeCase> {};

// Limits are compared even when done is false: NotYetAll already has its 960 by 650, yet its mode
// stays braille because the attributes are unfinished.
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
    // Differs from the null probe below, which stands for no probe at all. With no answer to
    // contradict it, a request for sixel is granted without a note.
    ProbeResult silent;  // no reply in time
    struct Case {
        const char* asked;
        const ProbeResult* probe;
        PictureMode mode;
        bool noted;
    };
    // A mode the replies rule out gives way to the other picture mode if the terminal has it, else
    // to braille, and only then is a note due. Asking kitty for sixel yields kitty with a note;
    // auto yields the same mode without one.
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
        // Fresh for each case, since an empty note is itself the expected result in many rows.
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

TEST(Probe, MultiplexersFromTheEnvironment) {
    // Either sign is enough: a set first value decides although the terminal name is plain xterm,
    // and without it a name starting with screen does.
    EXPECT_TRUE(insideMultiplexer("/tmp/tmux-1000/default,1,0", "xterm"));
    EXPECT_TRUE(insideMultiplexer(nullptr, "screen-256color"));
    EXPECT_FALSE(insideMultiplexer(nullptr, "xterm-256color"));
}

}  // namespace
}  // namespace demo3d::display::term
