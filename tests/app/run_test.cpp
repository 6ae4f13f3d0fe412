// Whole runs on the headless host with a fixed seed: what each phase shows,
// that runs repeat exactly, and the captures a user asks for.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <thread>

#include "app/program.h"
#include "display/font.h"
#include "display/host.h"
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
    void shown(const display::Framebuffer& fb, display::Phase phase, long frame, display::Time) override {
        if (display::isPage(phase)) {
            pages.push_back(fnv(fb.pixels()));
            return;
        }
        frames[frame] = fnv(fb.pixels());
        for (std::uint8_t p : fb.pixels()) whitePixelsInFrames += p == 15;
    }
    void finish(display::Time now) override { end = now; }
};

Watch runHeadless(std::uint16_t seed, long frames, RunSettings settings = {}) {
    settings.seed = seed;
    settings.frames = frames;
    Watch watch;
    testing::ScriptedRun run(settings, false, {&watch});
    EXPECT_EQ(run.run().status, 0);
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

// Unseeded runs started together (one a monitor, or two in one process)
// differ: they do not start from the clock's whole second.
TEST(WholeRun, UnseededRunsStartedTogetherDiffer) {
    RunSettings settings;
    settings.frames = 1;
    Watch a, b;
    testing::ScriptedRun first(settings, false, {&a});
    testing::ScriptedRun second(settings, false, {&b});
    first.run();
    second.run();
    EXPECT_NE(a.frames.at(1), b.frames.at(1));

    const std::vector<std::string> args = {
        testing::programPath(), "--backend", "headless", "--no-pages", "--frames", "1", "--capture", "1=/dev/stdout"};
    testing::Child one(args), other(args);
    ASSERT_EQ(one.waitExit(testing::milliseconds(30000)), 0);
    ASSERT_EQ(other.waitExit(testing::milliseconds(30000)), 0);
    EXPECT_FALSE(one.out().empty());
    EXPECT_TRUE(one.out() != other.out());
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
    testing::Child child({testing::programPath(), "--backend", "headless", "--frames", "100000000", "--capture",
                          "99999999=" + dir.file("late.png")});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    child.signal(SIGTERM);
    EXPECT_EQ(child.waitExit(std::chrono::seconds(10)), 143);
    EXPECT_NE(child.err().find("capture 99999999 not taken"), std::string::npos) << child.err();
    EXPECT_TRUE(dir.names().empty());
}

TEST(WholeRun, CaptureThatCannotBeWrittenDuringTheRun) {
    // /dev/full takes the file but not its bytes: reported, and not a success.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const testing::ProgramOutput r =
        testing::runProgram(testing::words("--backend headless --frames 3 --capture 2=/dev/full"));
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("capture 2 failed"), std::string::npos) << r.err;
}

TEST(WholeRun, WithoutPagesTheSameFramesAndNothingElse) {
    const Watch with = runHeadless(4660, 60);
    RunSettings settings;
    settings.pages = false;
    const Watch without = runHeadless(4660, 60, settings);
    EXPECT_TRUE(without.pages.empty());
    EXPECT_EQ(without.frames, with.frames);
    EXPECT_EQ(without.end, with.end);
}

TEST(WholeRun, TheDelayIsEachFramesWaitAndChangesNoPicture) {
    const Watch usual = runHeadless(4660, 40);
    for (unsigned delay : {0u, 1u, 40u, 1000u}) {
        RunSettings settings;
        settings.delay = delay;
        const Watch w = runHeadless(4660, 40, settings);
        EXPECT_EQ(w.frames, usual.frames) << delay;
        EXPECT_EQ(w.end, std::chrono::milliseconds(40 * delay)) << delay;
    }
}

// Waits take real time; the key that stops the animation comes once `keyAfter` has passed.
class RealClock : public display::Backend {
public:
    explicit RealClock(std::chrono::milliseconds keyAfter) : keyAfter_(keyAfter) {}
    void present(const display::Framebuffer&, display::Phase) override {}
    void wait(display::Time deadline, bool untilKey, display::KeyQueue& keys) override {
        if (untilKey) {
            keys.push(' ');
            return;
        }
        std::this_thread::sleep_until(start_ + deadline);
    }
    void poll(display::KeyQueue& keys) override {
        if (!sent_ && now() >= keyAfter_) {
            keys.push(' ');
            sent_ = true;
        }
    }
    display::Time now() override { return std::chrono::steady_clock::now() - start_; }
    void close() override {}

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    display::Time keyAfter_;
    bool sent_ = false;
};

TEST(WholeRun, OnARealClockTheFramesFollowTheDelay) {
    auto framesIn400ms = [](unsigned delay) {
        RealClock backend(std::chrono::milliseconds(400));
        Watch watch;
        RunSettings settings;
        settings.delay = delay;
        settings.seed = 4660;
        Program program(settings, true, false);
        display::Host host(backend, false, {&watch});
        EXPECT_EQ(host.run(program).status, 0);
        return watch.frames.size();
    };
    // Each frame waits its delay at least: at 100 ms, five frames at most fit.
    const std::size_t slow = framesIn400ms(100);
    EXPECT_GE(slow, 1u);
    EXPECT_LE(slow, 5u);
    EXPECT_GT(framesIn400ms(10), slow);
}

// What was built and drawn of the objects at a few frames.
class ObjectsWatch : public display::Observer {
public:
    const Scene* scene = nullptr;
    long checked = 0;
    std::vector<std::string> faults;
    void shown(const display::Framebuffer& fb, display::Phase phase, long count, display::Time) override {
        if (phase != display::Phase::animation || (count != 1 && count != 150 && count != 400)) return;
        ++checked;
        for (int a = 1; a <= kObjectSlots; ++a) {
            const obj& o = scene->object[a];
            const std::string where = "frame " + std::to_string(count) + " slot " + std::to_string(a);
            if (a > scene->numobjects) {
                if (o.numlines != 0) faults.push_back(where + " built past the count");
                continue;
            }
            // Later objects may erase across a line; one end in its colour shows
            // it is drawn. One close enough to have every end off the screen is let be.
            bool onScreen = false, seen = false;
            for (int l = 1; l <= o.numlines; ++l) {
                for (const screenpoint& p : {o.L[l].SP1, o.L[l].SP2}) {
                    if (p.x < 0 || p.y < 0 || p.x >= fb.width() || p.y >= fb.height()) continue;
                    onScreen = true;
                    seen = seen || fb.at(static_cast<int>(p.x), static_cast<int>(p.y)) == o.color;
                }
            }
            if (o.numlines == 0) faults.push_back(where + " not built");
            if (onScreen && !seen) faults.push_back(where + " not drawn");
        }
    }
};

TEST(WholeRun, AsManyObjectsFlyAsAskedFor) {
    for (int objects : {1, 7, 19, 29}) {
        ObjectsWatch watch;
        RunSettings settings;
        settings.objects = objects;
        settings.seed = 4660;
        settings.frames = 400;
        testing::ScriptedRun run(settings, false, {&watch});
        watch.scene = &run.program.scene;
        EXPECT_EQ(run.run().status, 0);
        EXPECT_EQ(run.program.scene.numobjects, objects);
        EXPECT_EQ(watch.checked, 3);
        EXPECT_EQ(watch.faults, std::vector<std::string>{}) << objects << " objects";
    }
}

long litPixels(const testing::Png& png) {
    long n = 0;
    for (std::uint8_t p : png.indices) n += p != 0;
    return n;
}

TEST(WholeRun, ObjectsDelayAndNoPagesFromTheCommandLine) {
    testing::TempDir dir;
    auto capture = [&](const std::string& options, const std::string& name) {
        const testing::ProgramOutput r = testing::runProgram(testing::words(
            "--backend headless --seed 4660 --frames 100 --capture 100=" + dir.file(name) + " " + options));
        EXPECT_EQ(r.status, 0) << options << ": " << r.err;
        return testing::readPng(dir.file(name));
    };
    const auto usual = capture("", "usual.png");
    ASSERT_TRUE(usual);
    // The defaults spelled out, and what changes no picture, give the same screen.
    for (const char* same : {"--objects 19", "--delay 25", "--delay 0", "--delay 1000", "--no-pages"}) {
        const auto png = capture(same, "same.png");
        ASSERT_TRUE(png) << same;
        EXPECT_EQ(png->indices, usual->indices) << same;
    }
    // The first objects are the same whatever the count: more of them light more.
    const auto one = capture("--objects 1", "one.png");
    const auto all = capture("--objects 29", "all.png");
    ASSERT_TRUE(one && all);
    EXPECT_LT(litPixels(*one), litPixels(*usual));
    EXPECT_LT(litPixels(*usual), litPixels(*all));
}

// The figure in the top-right corner, read back in the font it was drawn in;
// "" when there is none.
std::string fpsFigure(const testing::Png& png) {
    std::string text;
    for (int left = png.width - 12; left >= png.width - 80; left -= 8) {
        int found = -1;
        for (int c = 32; c < 127 && found < 0; ++c) {
            const std::uint8_t* rows = display::glyph(static_cast<unsigned char>(c));
            bool same = true;
            for (int row = 0; row < 8 && same; ++row)
                for (int col = 0; col < 8 && same; ++col)
                    same = ((rows[row] & (0x80 >> col)) != 0) ==
                           (png.indices[static_cast<std::size_t>(4 + row) * png.width + left + col] == 14);
            if (same) found = c;
        }
        if (found < 0) break;
        text.insert(text.begin(), static_cast<char>(found));
    }
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first);
}

TEST(WholeRun, FpsFigureInTheCornerOnTheRunsClock) {
    struct Case {
        const char* options;
        long frame;
        const char* figure;
    };
    const Case cases[] = {
        {"", 10, "-- fps"},  // not a second yet
        {"", 41, "40 fps"},  // 40 frames of 25 ms
        {"", 80, "40 fps"},           {"--delay 50", 21, "20 fps"}, {"--delay 10", 150, "100 fps"},
        {"--delay 0", 150, "-- fps"},  // the virtual clock never moves
        {"--ega", 41, "40 fps"},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        const std::string run = "--backend headless --seed 4660 --frames 150 " + std::string(c.options) +
                                " --capture " + std::to_string(c.frame) + "=";
        const testing::ProgramOutput with = testing::runProgram(testing::words(run + dir.file("fps.png") + " --fps"));
        const testing::ProgramOutput without = testing::runProgram(testing::words(run + dir.file("plain.png")));
        ASSERT_EQ(with.status, 0) << with.err;
        ASSERT_EQ(without.status, 0) << without.err;
        const auto fps = testing::readPng(dir.file("fps.png"));
        const auto plain = testing::readPng(dir.file("plain.png"));
        ASSERT_TRUE(fps && plain);
        EXPECT_EQ(fpsFigure(*fps), c.figure) << c.options << " frame " << c.frame;
        EXPECT_EQ(fpsFigure(*plain), "");
        // Nothing changes outside the corner's 80x16 pixels.
        long outside = 0;
        for (int y = 0; y < fps->height; ++y)
            for (int x = 0; x < fps->width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * fps->width + x;
                if ((y >= 16 || x < fps->width - 80) && fps->indices[i] != plain->indices[i]) ++outside;
            }
        EXPECT_EQ(outside, 0) << c.options << " frame " << c.frame;
    }
}

}  // namespace
}  // namespace demo3d
