// Whole runs on the headless host with a fixed seed: what each phase shows,
// that runs repeat exactly, and the captures a user asks for.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "app/program.h"
#include "screens/display/host.h"
#include "tests/support/child.h"
#include "tests/support/png.h"
#include "tests/support/testhost.h"

namespace demo3d {
namespace {

std::uint64_t fnv(const std::vector<std::uint8_t>& pixels) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t p : pixels) h = (h ^ p) * 1099511628211ull;
    return h;
}

// Keeps a hash of the screen at every wait, and checks each animation frame's colours.
class Watch : public display::Observer {
public:
    std::map<long, std::uint64_t> frames;
    std::vector<std::uint64_t> pages;
    long whitePixelsInFrames = 0;
    display::Time end{0};
    void waitBegins(const display::Framebuffer& fb, display::Wait kind, long count, display::Time) override {
        if (kind == display::Wait::key) {
            pages.push_back(fnv(fb.pixels()));
            return;
        }
        frames[count] = fnv(fb.pixels());
        for (std::uint8_t p : fb.pixels()) whitePixelsInFrames += p == 15;
    }
    void finish(display::Time now) override { end = now; }
};

Watch runHeadless(std::uint16_t seed, long frames) {
    testing::freshHost();
    display::keyAtPoll(frames);
    Watch watch;
    display::addObserver(&watch);
    EXPECT_EQ(program(seed), 0);
    display::shutdownHost();
    display::clearObservers();
    return watch;
}

TEST(WholeRun, PhasesFramesAndClock) {
    const Watch w = runHeadless(4660, 120);
    EXPECT_EQ(w.frames.size(), 120u);
    EXPECT_EQ(w.pages.size(), 2u);  // the title page and the closing page
    EXPECT_NE(w.pages[0], w.pages[1]);
    EXPECT_EQ(w.whitePixelsInFrames, 0);  // objects and stars take colours 1 to 14
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(w.end).count(), 120 * 25);
    // Every frame changes the picture: the stars move.
    for (long k = 2; k <= 120; ++k) EXPECT_NE(w.frames.at(k), w.frames.at(k - 1)) << k;
}

TEST(WholeRun, SameSeedSameRunOtherSeedOtherRun) {
    const Watch a = runHeadless(4660, 60);
    const Watch b = runHeadless(4660, 60);
    const Watch c = runHeadless(4661, 60);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.pages, b.pages);
    EXPECT_NE(a.frames.at(60), c.frames.at(60));
    EXPECT_EQ(a.pages[0], c.pages[0]);  // the title page is the same whatever the random numbers
}

TEST(WholeRun, LongRunThroughManyRefillsAndStarRestarts) {
    const Watch w = runHeadless(1, 1200);
    EXPECT_EQ(w.frames.size(), 1200u);
    EXPECT_EQ(w.whitePixelsInFrames, 0);
}

TEST(WholeRun, CapturesFromTheCommandLine) {
    for (bool ega : {false, true}) {
        testing::TempDir dir;
        std::vector<std::string> args = testing::words("--backend headless --seed 4660 --frames 600");
        if (ega) args.push_back("--ega");
        for (const char* when : {"title", "300", "final"})
            args.insert(args.end(), {"--capture", std::string(when) + "=" + dir.file(when + std::string(".png"))});
        const testing::ProgramOutput r = testing::runProgram(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        for (const char* name : {"title.png", "300.png", "final.png"}) {
            const auto png = testing::readPng(dir.file(name));
            ASSERT_TRUE(png) << name;
            EXPECT_EQ(png->width, 640);
            EXPECT_EQ(png->height, ega ? 350 : 480);
            EXPECT_EQ(png->palette.size(), 16u);
        }
        // Nothing but the three files: no temporary ones left over.
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"300.png", "final.png", "title.png"}));
    }
}

TEST(WholeRun, SignalEndsTheRunAndKeepsItsStatus) {
    // A capture the run never reached is mentioned, but the signal's status stands.
    testing::TempDir dir;
    testing::Child child({testing::programPath(), "--backend", "headless", "--frames", "100000000",
                          "--capture", "99999999=" + dir.file("late.png")});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    child.signal(SIGTERM);
    EXPECT_EQ(child.waitExit(std::chrono::seconds(10)), 143);
    EXPECT_NE(child.err().find("capture 99999999 not taken"), std::string::npos) << child.err();
    EXPECT_TRUE(dir.names().empty());
}

TEST(WholeRun, CaptureThatCannotBeWrittenDuringTheRun) {
    // /dev/full takes the file but not its bytes: reported, and not a success.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const testing::ProgramOutput r = testing::runProgram(testing::words("--backend headless --frames 3 --capture 2=/dev/full"));
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("capture 2 failed"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace demo3d
