// Text from outside in the program's messages: names, option values and the
// environment never bring a control character to the user's terminal, and a
// message stays one line, however long or strange the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/backend.h"
#include "tests/support/child.h"
#include "tests/support/tempdir.h"

namespace demo3d::testing {
namespace {

const std::string kEscape = "\x1b]0;title\a\x1b[2J";

TEST(Messages, HostileNamesAndValuesAreQuotedOnOneLine) {
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
    };
    const std::string huge(100000, '7');
    const Case cases[] = {
        {"capture in a missing folder", {"--capture", "1=/nowhere/" + kEscape + ".png"}, {}, 2},
        {"recording with a newline", {"--record", "/nowhere/a\nforged: line.gif"}, {}, 2},
        {"a seed with escapes", {"--seed", "1" + kEscape}, {}, 2},
        {"a frame count with a newline", {"--frames", "5\n6"}, {}, 2},
        {"a choice with escapes", {"--term-graphics", kEscape}, {}, 2},
        {"an unknown option", {"--" + kEscape}, {}, 2},
        {"a stray word", {"\a\b\x7f"}, {}, 2},
        {"a capture without a file", {"--capture", kEscape}, {}, 2},
        {"a capture at a strange moment", {"--capture", "ti\ntle=" + dir.file("a.png")}, {}, 2},
        {"one file twice", {"--capture", "1=" + dir.file("x\x1b.png"), "--record", dir.file("x\x1b.png")}, {}, 2},
        {"a huge value", {"--seed", huge}, {}, 2},
        {"a C1 control",
         {"--delay",
          "1\xc2\x9b"
          "31m"},
         {},
         2},
        {"a window id from the environment", {}, {"XSCREENSAVER_WINDOW=" + kEscape}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the window backend reads the screen-saver daemon's window.
        if (!c.env.empty() && !display::findBackendType("window")) continue;
        // Headless for three frames, unless the case is about those options.
        std::vector<std::string> args = c.args;
        if (c.env.empty()) args.insert(args.begin(), {"--backend", "headless"});
        if (c.args.empty() || c.args[0] != "--frames") args.insert(args.end(), {"--frames", "3"});
        ChildSetup setup;
        setup.env = c.env;
        const ProgramOutput r = runProgram(args, setup);
        EXPECT_EQ(r.status, c.status) << r.err;
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "more than one line: " << r.err;
        for (char ch : r.err.substr(0, r.err.size() - 1)) {
            const auto b = static_cast<unsigned char>(ch);
            EXPECT_FALSE(b < 0x20 || b == 0x7f) << "control byte " << int(b) << " in: " << r.err;
        }
        EXPECT_EQ(r.err.find("\xc2\x9b"), std::string::npos) << r.err;
        EXPECT_LT(r.err.size(), 600u) << r.err.substr(0, 600);
        EXPECT_TRUE(dir.names().empty());
    }
}

}  // namespace
}  // namespace demo3d::testing
