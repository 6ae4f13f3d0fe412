// The program in a real xterm under Xvfb, in a UTF-8 locale and in the C
// locale (where xterm takes bytes as Latin-1): on each page the frame is drawn
// as lines, never as the bytes of characters the locale does not have, the
// texts are there, and the run goes from the title page to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"
#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;
using demo3d::windowtest::Image;

bool white(std::uint32_t p) { return (p >> 16 & 255) > 200 && (p >> 8 & 255) > 200 && (p & 255) > 200; }
// The pages' cyan texts.
bool cyan(std::uint32_t p) { return (p >> 16 & 255) < 160 && (p >> 8 & 255) > 180 && (p & 255) > 180; }

// A page's frame: a thin white line across the top tenth of the window, most
// of the picture's width long (the picture is 4:3 in the middle of the
// window); not a white block, as xterm's own default background is (its
// border, or cells that a stray control left in it).
bool framed(const Image& img) {
    constexpr int kBorder = 4, kAway = 6;
    const int width = std::min(img.w, img.h * 4 / 3);
    auto at = [&](int x, int y) { return white(img.rgb[static_cast<std::size_t>(y) * img.w + x]); };
    for (int y = kBorder + kAway; y + kAway < img.h / 10; ++y) {
        int run = 0, longest = 0, end = 0;
        for (int x = kBorder; x < img.w - kBorder; ++x) {
            run = at(x, y) ? run + 1 : 0;
            if (run > longest) longest = run, end = x + 1;
        }
        if (longest <= width * 8 / 10) continue;
        bool thin = true;
        for (const int other : {y - kAway, y + kAway}) {
            int lit = 0;
            for (int x = end - longest; x < end; ++x) lit += at(x, other);
            thin = thin && lit < longest / 5;
        }
        if (thin) return true;
    }
    return false;
}

long count(const Image& img, bool (*what)(std::uint32_t)) {
    return std::count_if(img.rgb.begin(), img.rgb.end(), what);
}

class Xterm : public ::testing::TestWithParam<const char*> {};

TEST_P(Xterm, PagesFramedWithLinesInTheLocalesCharacters) {
    for (const char* tool : {"Xvfb", "xterm", "xdotool"})
        if (!demo3d::testing::installed(tool)) GTEST_SKIP() << tool << " is not installed";
    demo3d::windowtest::Xvfb x;
    if (!x.up()) GTEST_SKIP() << "Xvfb did not start";
    demo3d::windowtest::XClient client(x.display());
    ASSERT_TRUE(client.up());
    demo3d::testing::TempDir dir("xterm");
    const std::string status = dir.file("status");
    demo3d::testing::ChildSetup setup;
    setup.env = {"DISPLAY=" + x.display(), std::string("LANG=") + GetParam(), std::string("LC_ALL=") + GetParam()};
    setup.drop = {"WAYLAND_DISPLAY", "TMUX", "COLORTERM"};
    demo3d::testing::Child xterm(
        {"xterm", "-title", "demo3d-in-xterm", "-geometry", "100x34", "-fa", "Monospace", "-fs", "10", "-e", "sh", "-c",
         "\"$0\" --backend terminal --seed 4660; echo $? > \"$1\"", demo3d::testing::programPath(), status},
        setup);
    const unsigned long window = client.findWindow("demo3d-in-xterm", 20s);
    if (window == 0) GTEST_SKIP() << "xterm did not come up: " << xterm.err();
    // Without a window manager xterm takes keys with the pointer over it.
    demo3d::windowtest::xdotool(x.display(), {"mousemove", "--window", std::to_string(window), "100", "100"});
    Image shot;
    auto until = [&](const std::function<bool(const Image&)>& ok) {
        return demo3d::testing::waitUntil(
            [&] {
                if (auto s = client.shot(window)) shot = *s;
                return ok(shot);
            },
            15s);
    };
    ASSERT_TRUE(until([](const Image& i) { return framed(i) && count(i, cyan) > 200; })) << "no framed title page";
    ASSERT_TRUE(client.key(window, x.display(), "a"));
    EXPECT_TRUE(until([](const Image& i) { return !framed(i) && count(i, cyan) < 200; })) << "no animation";
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(client.key(window, x.display(), "b"));
    EXPECT_TRUE(until([](const Image& i) { return framed(i) && count(i, cyan) > 1000; })) << "no framed closing page";
    ASSERT_TRUE(client.key(window, x.display(), "c"));
    EXPECT_TRUE(demo3d::testing::waitUntil([&] { return !demo3d::testing::readFile(status).empty(); }, 15s));
    EXPECT_EQ(demo3d::testing::readFile(status), "0\n");
}

INSTANTIATE_TEST_SUITE_P(Locales, Xterm, ::testing::Values("C.UTF-8", "C"),
                         [](const auto& info) { return std::string(info.param[1] ? "Utf8" : "C"); });

}  // namespace
