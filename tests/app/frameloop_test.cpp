// The frame loop: when slots are refilled, and how keys end the animation.
#include <gtest/gtest.h>

#include "app/program.h"
#include "render/projection.h"
#include "tests/support/testhost.h"

namespace demo3d {
namespace {

// Frames until slot 1, built with its centre at z0, is refilled.
int framesUntilRefilled(float z0) {
    Program p = testing::startedProgram();
    p.random.seedrandom(2);
    p.setupobjects();
    obj& o = p.scene.object[1];
    const float shift = z0 - o.center.z;
    o.center.z = z0;
    for (int i = 1; i <= o.numpoints; ++i) o.P[i].z += shift;
    calcobject(o, view(p.scene));
    for (int n = 1; n <= 1000; ++n) {
        const float before = p.scene.object[1].center.z;
        p.frame();
        if (p.scene.object[1].center.z != before + 3) return n;
    }
    return -1;
}

TEST(FrameLoop, RefillInTheFirstFrameBeyond586) {
    struct Case {
        float z0;
        int frame;
    };
    const Case cases[] = {{-1000, 529}, {-1, 196}, {-2, 197}, {-3, 197}};
    for (const Case& c : cases) EXPECT_EQ(framesUntilRefilled(c.z0), c.frame) << c.z0;
    // 586 is not beyond: refilled one frame later, at 589.
    const Scene scene = testing::startedProgram().scene;
    EXPECT_FALSE(tooclose(obj{{0, 0, 586}, 0, 0, 0, {}, {}, {}, {}}, scene));
    EXPECT_TRUE(tooclose(obj{{0, 0, 587}, 0, 0, 0, {}, {}, {}, {}}, scene));
}

TEST(FrameLoop, RefilledSlotKeepsItsSpinRate) {
    Program p = testing::startedProgram();
    p.random.seedrandom(3);
    p.setupobjects();
    const float rate = p.scene.rotate1[4];
    for (int n = 0; n < 600; ++n) p.frame();  // every slot has been refilled by now
    EXPECT_EQ(p.scene.rotate1[4], rate);
    for (int s = 1; s <= 19; ++s) EXPECT_GT(p.scene.object[s].center.z, -1001.0f);
}

// Runs the program on a scripted host: the frames and the pages it showed.
struct RunResult {
    long frames;
    long pages;
};

class Counter : public display::Observer {
public:
    long frames = 0, pages = 0;
    void shown(const display::Framebuffer&, display::Phase phase, long, display::Time) override {
        (display::isPage(phase) ? pages : frames)++;
    }
};

RunResult runWithKeys(std::map<long, int> keys, long frames = 0) {
    Counter counter;
    RunSettings settings;
    settings.seed = 4660;
    settings.frames = frames;
    testing::ScriptedRun run(settings, false, {&counter});
    run.backend.keysAtPoll = std::move(keys);
    EXPECT_EQ(run.run().status, 0);
    return {counter.frames, counter.pages};
}

TEST(FrameLoop, KeysAndTheFrameCountEndTheAnimation) {
    // Poll k + 1 comes before frame k's key poll.
    struct Case {
        std::map<long, int> keys;
        long frames;  // --frames
        long shown;
    };
    const Case cases[] = {
        {{{6, 1}}, 0, 5},            // a key in frame 5: that frame ends with its delay, then the closing page
        {{{2, 1}}, 0, 1},            // the first frame always runs
        {{{4, 2}}, 0, 3},            // two keys at once: the second ends the closing page, which is still shown
        {{}, 7, 7},                  // the frame count alone
        {{{3, 1}}, 7, 2},            // a key before the count
        {{{8, 1}}, 7, 7},            // a key after it: it ends the closing page
        {{{1, 1}, {11, 1}}, 0, 10},  // typed before the title page: that page is shown, and ended by it
    };
    for (const Case& c : cases) {
        const RunResult r = runWithKeys(c.keys, c.frames);
        EXPECT_EQ(r.frames, c.shown) << c.frames;
        EXPECT_EQ(r.pages, 2) << c.frames;
    }
}

}  // namespace
}  // namespace demo3d
