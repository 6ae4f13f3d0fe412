// The command line as a user meets it: help, version, bad input, and a start
// where no graphics can be had.
#include <gtest/gtest.h>

#include <algorithm>

#include "screens/display/backend.h"
#include "tests/support/child.h"

namespace demo3d {
namespace {

using testing::runProgram;

TEST(CommandLine, BadInputIsExitTwoWithOneLine) {
    struct Case {
        const char* args;
        const char* mentions;
    };
    const Case cases[] = {
        {"--bogus", "--bogus"},
        {"--seed", "--seed"},
        {"--seed x12", "x12"},
        {"--seed 65536", "65535"},
        {"--seed -1", "--seed"},
        {"--frames 0", "--frames"},
        {"--frames 12x", "12x"},
        {"--backend carrier-pigeon", "--backend"},
        {"--backend headless --capture banner=a.png", "banner"},
        {"--backend headless --frames 10 --capture 11=a.png", "11"},
        {"--backend headless --capture 0=a.png", "0"},
        {"--backend headless --capture title", "WHEN=FILE"},
        {"--backend headless --capture title=/nonexistent-dir/a.png", "/nonexistent-dir/a.png"},
        {"--backend headless --capture title=/", "/"},
        {"--backend headless --scale 0", "--scale"},
        {"--backend headless --delay 1001", "1000"},
        {"--backend headless --delay -1", "--delay"},
        {"--backend headless --delay 2.5", "2.5"},
        {"--backend headless --delay", "--delay"},
        {"--backend headless --objects 0", "--objects"},
        {"--backend headless --objects 30", "29"},
        {"--backend headless --objects many", "many"},
        {"--backend headless --no-pages --capture title=a.png", "title"},
        {"--backend headless --no-pages --capture 5=b.png --capture final=a.png", "final"},
    };
    for (const Case& c : cases) {
        const testing::ProgramOutput r = runProgram(testing::words(c.args));
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(r.err.find("demo3d: "), 0u) << c.args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

TEST(CommandLine, HelpAndVersion) {
    const testing::ProgramOutput help = runProgram({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--backend", "--seed", "--frames", "--capture", "--ega", "--no-pages", "--delay", "--objects",
                               "--fps"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    for (const char* flag : {"--version", "-V"}) {
        const testing::ProgramOutput version = runProgram({flag});
        EXPECT_EQ(version.status, 0) << flag;
        EXPECT_EQ(version.out.rfind("demo3d ", 0), 0u) << flag;
    }
    // An option it does not know points the way on.
    const testing::ProgramOutput unknown = runProgram({"--bogus"});
    EXPECT_EQ(unknown.status, 2);
    const std::string tail = "try 'demo3d --help'\n";
    EXPECT_EQ(unknown.err.substr(unknown.err.size() - std::min(unknown.err.size(), tail.size())), tail) << unknown.err;
}

TEST(CommandLine, NoGraphicsGivesTheMessageAndStatusOne) {
    // No display, no terminal (stdin is /dev/null): nothing can start, and
    // outputs asked for leave nothing behind and add no complaint of their own.
    testing::TempDir dir;
    std::vector<std::vector<std::string>> cases = {
        {}, {"--record", dir.file("r.gif"), "--capture", "title=" + dir.file("t.png")}};
    if (display::findBackendType("window")) cases.push_back({"--backend", "window"});
    for (const std::vector<std::string>& args : cases) {
        const testing::ProgramOutput r = runProgram(args);
        EXPECT_EQ(r.status, 1) << ::testing::PrintToString(args);
        EXPECT_EQ(r.out, "This program requires EGA or VGA graphics\n");
        EXPECT_EQ(r.err.find("demo3d: graphics could not start: "), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace demo3d
