// The command line as a user meets it: help, version, bad input, and a start
// where no graphics can be had.
#include "app/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "display/backend.h"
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
    for (const char* option :
         {"--backend", "--seed", "--frames", "--capture", "--ega", "--no-pages", "--delay", "--objects", "--fps"}) {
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

// The small reader (the browser's, and any build without CLI11) must take the
// same command lines to the same options as CLI11 does.
TEST(CommandLine, BothReadersAgree) {
    ::unsetenv("XSCREENSAVER_WINDOW");
    using Outcome = OptionsResult::Outcome;
    struct Case {
        const char* args;
        Outcome outcome;
    };
    const Case cases[] = {
        {"", Outcome::run},
        {"--seed 5 --frames 10", Outcome::run},
        {"--seed=65535 --frames=1", Outcome::run},
        {"--ega --fps --no-pages --ega", Outcome::run},
        {"--backend headless", Outcome::run},
        {"--backend=terminal --term-graphics braille", Outcome::run},
        {"--objects 3 --delay 0", Outcome::run},
        {"--scale 2 --fullscreen --square-pixels", Outcome::run},
        {"--window-id 0x1e00007", Outcome::run},
        {"--root", Outcome::run},
        {"--screensaver", Outcome::run},
        {"--backend headless --capture 1=a.png --capture=title=b.png --record c.gif --page-hold 1.5", Outcome::run},
        {"--help", Outcome::exitOk},
        {"-V", Outcome::exitOk},
        {"--seed -1", Outcome::badInput},
        {"--seed --ega", Outcome::badInput},
        {"--frames", Outcome::badInput},
        {"--bogus", Outcome::badInput},
        {"stray", Outcome::badInput},
        {"--seed 1 --seed 2", Outcome::badInput},
        {"--record a.gif --record b.gif", Outcome::badInput},
        {"--backend pigeon", Outcome::badInput},
        {"--backend", Outcome::badInput},
        {"--term-graphics ascii", Outcome::badInput},
        {"--capture 0=a.png", Outcome::badInput},
        {"--capture a.png", Outcome::badInput},
        {"--record a.png --capture title=a.png", Outcome::badInput},
        {"--window-id 7 --root", Outcome::badInput},
        {"--root --backend headless", Outcome::badInput},
        {"--no-pages --capture final=a.png", Outcome::badInput},
        {"--backend headless --page-hold 60.5", Outcome::badInput},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = testing::words(c.args);
        words.insert(words.begin(), "demo3d");
        std::vector<const char*> argv;
        for (const std::string& w : words) argv.push_back(w.c_str());
        const OptionsResult a = parseOptions(static_cast<int>(argv.size()), argv.data());
        const OptionsResult b = parsePlainOptions(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(a.outcome, c.outcome) << c.args << ": " << a.message;
        EXPECT_EQ(b.outcome, c.outcome) << c.args << ": " << b.message;
        if (a.outcome != Outcome::run || b.outcome != Outcome::run) {
            // Past the parse the words are the same; a parse error each words its own way.
            const bool parseError = a.message.find("try 'demo3d --help'") != std::string::npos;
            if (c.outcome == Outcome::badInput && !parseError) {
                EXPECT_EQ(a.message, b.message) << c.args;
            }
            continue;
        }
        const Options& x = a.options;
        const Options& y = b.options;
        EXPECT_EQ(x.run.seed, y.run.seed) << c.args;
        EXPECT_EQ(x.run.frames, y.run.frames) << c.args;
        EXPECT_EQ(x.run.pages, y.run.pages) << c.args;
        EXPECT_EQ(x.run.delay, y.run.delay) << c.args;
        EXPECT_EQ(x.run.objects, y.run.objects) << c.args;
        EXPECT_EQ(std::tie(x.host.backend, x.host.ega, x.host.fps, x.host.termGraphics, x.host.scale, x.host.fullscreen,
                           x.host.squarePixels, x.host.windowId, x.host.rootWindow, x.host.screensaver),
                  std::tie(y.host.backend, y.host.ega, y.host.fps, y.host.termGraphics, y.host.scale, y.host.fullscreen,
                           y.host.squarePixels, y.host.windowId, y.host.rootWindow, y.host.screensaver))
            << c.args;
        EXPECT_EQ(x.outputs.size(), y.outputs.size()) << c.args;
    }
}

}  // namespace
}  // namespace demo3d
