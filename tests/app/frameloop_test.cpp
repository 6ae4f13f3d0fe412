// The frame loop: when slots are refilled, and how keys end the animation.
#include <gtest/gtest.h>

#include "app/frameloop.h"
#include "app/program.h"
#include "geometry/builders.h"
#include "render/projection.h"
#include "scene/random.h"
#include "scene/state.h"
#include "display/host.h"
#include "tests/support/testhost.h"

namespace demo3d {
namespace {

// Frames until slot 1, built with its centre at z0, is refilled.
int framesUntilRefilled(float z0) {
    testing::startGraphics();
    seedrandom(2);
    setupobjects();
    obj& o = scene.object[1];
    const float shift = z0 - o.center.z;
    o.center.z = z0;
    for (int i = 1; i <= o.numpoints; ++i) o.P[i].z += shift;
    calcobject(o);
    for (int n = 1; n <= 1000; ++n) {
        const float before = scene.object[1].center.z;
        frame();
        if (scene.object[1].center.z != before + 3) return n;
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
    EXPECT_FALSE(tooclose(obj{{0, 0, 586}, 0, 0, 0, {}, {}, {}, {}}));
    EXPECT_TRUE(tooclose(obj{{0, 0, 587}, 0, 0, 0, {}, {}, {}, {}}));
}

TEST(FrameLoop, RefilledSlotKeepsItsSpinRate) {
    testing::startGraphics();
    seedrandom(3);
    setupobjects();
    const float rate = scene.rotate1[4];
    for (int n = 0; n < 600; ++n) frame();  // every slot has been refilled by now
    EXPECT_EQ(scene.rotate1[4], rate);
    for (int s = 1; s <= 19; ++s) EXPECT_GT(scene.object[s].center.z, -1001.0f);
}

// Runs the program on a scripted host; returns its frames (delays).
struct RunResult {
    long frames;
    long keyWaits;
};

class Counter : public display::Observer {
public:
    long delays = 0, keyWaits = 0;
    void waitBegins(const display::Framebuffer&, display::Wait kind, long, display::Time) override {
        (kind == display::Wait::delay ? delays : keyWaits)++;
    }
};

RunResult runWithKeys(std::map<long, int> keys) {
    testing::ScriptedBackend* backend = testing::freshHost();
    backend->keysAtPoll = std::move(keys);
    Counter counter;
    display::addObserver(&counter);
    EXPECT_EQ(program(std::uint16_t{4660}), 0);
    display::clearObservers();
    return {counter.delays, counter.keyWaits};
}

TEST(FrameLoop, KeysEndTheAnimation) {
    // Poll 1 is the title page's wait; poll k + 1 is frame k's key poll.
    struct Case {
        std::map<long, int> keys;
        long frames;
        long keyWaits;  // title page, closing page
    };
    const Case cases[] = {
        {{{6, 1}}, 5, 2},  // a key in frame 5: that frame ends with its delay, then the closing page
        {{{2, 1}}, 1, 2},  // the first frame always runs
        {{{4, 2}}, 3, 1},  // two keys at once: the second ends the closing page without a wait
    };
    for (const Case& c : cases) {
        const RunResult r = runWithKeys(c.keys);
        EXPECT_EQ(r.frames, c.frames);
        EXPECT_EQ(r.keyWaits, c.keyWaits);
    }
}

}  // namespace
}  // namespace demo3d
