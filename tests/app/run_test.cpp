// Whole runs on the headless host with a fixed seed: what each phase shows,
// that runs repeat exactly, and the captures a user asks for.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "app/program.h"
#include "screens/display/host.h"
#include "tests/support/runprogram.h"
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

struct PngInfo {
    bool ok = false;
    unsigned width = 0, height = 0, colormap = 0;
};

PngInfo readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    PngInfo info;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return info;
    info = {true, image.width, image.height, image.colormap_entries};
    png_image_free(&image);
    return info;
}

TEST(WholeRun, CapturesFromTheCommandLine) {
    namespace fs = std::filesystem;
    const std::string dir = testing::makeTempDir("captures");
    for (bool ega : {false, true}) {
        const std::string args = std::string("--backend headless --seed 4660 --frames 600") + (ega ? " --ega" : "") +
                                 " --capture title=" + dir + "/t.png --capture 300=" + dir + "/f.png --capture final=" +
                                 dir + "/e.png";
        const testing::ProgramOutput r = testing::runProgram(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        for (const char* name : {"t.png", "f.png", "e.png"}) {
            const PngInfo info = readPng(dir + "/" + name);
            EXPECT_TRUE(info.ok) << name;
            EXPECT_EQ(info.width, 640u);
            EXPECT_EQ(info.height, ega ? 350u : 480u);
            EXPECT_EQ(info.colormap, 16u);
        }
        // Nothing but the three files: no temporary ones left over.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 3);
    }
    fs::remove_all(dir);
}

TEST(WholeRun, SignalEndsTheRunAndKeepsItsStatus) {
    // A capture the run never reached is mentioned, but the signal's status stands.
    const std::string dir = testing::makeTempDir("signal");
    const testing::ProgramOutput r = testing::runProgram(
        "--backend headless --frames 100000000 --capture 99999999=" + dir + "/late.png", "timeout --preserve-status -s TERM 0.5");
    EXPECT_EQ(r.status, 143);
    EXPECT_NE(r.err.find("capture 99999999 not taken"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    std::filesystem::remove_all(dir);
}

TEST(WholeRun, CaptureThatCannotBeWrittenDuringTheRun) {
    // /dev/full takes the file but not its bytes: reported, and not a success.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const testing::ProgramOutput r = testing::runProgram("--backend headless --frames 3 --capture 2=/dev/full");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("capture 2 failed"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace demo3d
