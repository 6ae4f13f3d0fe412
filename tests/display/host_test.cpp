// The host: it steps a program, shows each wait once to the backend and the
// observers, and ends on the program's end or the backend's stop.
#include "display/host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/support/testhost.h"

namespace demo3d {
namespace {

using namespace display;
using std::chrono::milliseconds;

// A program that is a list of steps: each sets the phase, maybe a pixel, and waits.
class Script : public Stepped {
public:
    struct Step {
        Phase phase;
        Wait wait;
        bool draws = true;  // changes a pixel
    };
    explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {}

    Wait step() override {
        const Step& s = steps_[next_++];
        phase_ = s.phase;
        if (s.phase == Phase::animation) ++frame_;
        if (s.draws) screen_.set(next_, 100, 4);
        taken_.push_back(keys_.empty() ? 0 : keys_.pop());
        return s.wait;
    }
    Phase phase() const override { return phase_; }
    long frame() const override { return frame_; }
    Framebuffer* screen() override { return &screen_; }
    KeyQueue& keys() override { return keys_; }

    std::vector<int> taken_;  // the key each step found waiting, 0 for none

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    Phase phase_ = Phase::start;
    long frame_ = 0;
    Framebuffer screen_{640, 480};
    KeyQueue keys_;
};

struct Seen {
    Phase phase;
    long frame;
    long ms;
};

class Watch : public Observer {
public:
    std::vector<Seen> seen;
    int finished = 0;
    void shown(const Framebuffer&, Phase phase, long frame, Time now) override {
        seen.push_back({phase, frame, static_cast<long>(std::chrono::duration_cast<milliseconds>(now).count())});
    }
    void finish(Time) override { ++finished; }
};

TEST(Host, EachWaitIsShownOnceWithItsPhaseFrameAndTime) {
    Script program({{Phase::title, Wait::key()},
                    {Phase::animation, Wait::delay(25)},
                    {Phase::animation, Wait::delay(25), false},
                    {Phase::closing, Wait::key()},
                    {Phase::done, Wait::end(0)}});
    testing::ScriptedBackend backend;
    Watch watch;
    Host host(backend, false, {&watch});
    const Ending ending = host.run(program);
    EXPECT_EQ(ending.status, 0);
    EXPECT_FALSE(ending.cutShort);
    ASSERT_EQ(watch.seen.size(), 4u);
    const Seen expect[] = {
        {Phase::title, 0, 0}, {Phase::animation, 1, 0}, {Phase::animation, 2, 25}, {Phase::closing, 2, 50}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(watch.seen[i].phase, expect[i].phase) << i;
        EXPECT_EQ(watch.seen[i].frame, expect[i].frame) << i;
        EXPECT_EQ(watch.seen[i].ms, expect[i].ms) << i;
    }
    // The frame that drew nothing is not sent again.
    EXPECT_EQ(backend.presented, (std::vector<Phase>{Phase::title, Phase::animation, Phase::closing}));
    EXPECT_EQ(watch.finished, 1);
    EXPECT_TRUE(backend.closed);
    // Each page's step found the key that ended the page before it.
    EXPECT_EQ(program.taken_, (std::vector<int>{0, 'k', 0, 0, 'k'}));
}

TEST(Host, APageIsShownEvenWhenItsKeyIsAlreadyThere) {
    Script program({{Phase::closing, Wait::key()}, {Phase::done, Wait::end(0)}});
    testing::ScriptedBackend backend;
    backend.keysAtPoll[1] = 2;  // typed ahead: the page's key is there before the page
    Watch watch;
    Host host(backend, false, {&watch});
    host.run(program);
    ASSERT_EQ(watch.seen.size(), 1u);
    EXPECT_EQ(watch.seen[0].phase, Phase::closing);
    EXPECT_EQ(backend.presented, std::vector<Phase>{Phase::closing});
}

TEST(Host, TheFiguresCornerIsPutBackAfterEachFrame) {
    Script program({{Phase::animation, Wait::delay(25), false}, {Phase::done, Wait::end(0)}});
    testing::ScriptedBackend backend;
    Host host(backend, true, {});
    host.turn(program);
    long lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 560; x < 640; ++x) lit += program.screen()->at(x, y) != 0;
    EXPECT_GT(lit, 0);  // "-- fps" during the first frame's wait
    host.turn(program);
    for (int y = 0; y < 16; ++y)
        for (int x = 560; x < 640; ++x) ASSERT_EQ(program.screen()->at(x, y), 0) << x << "," << y;
}

// A backend that ends the run from inside its wait (a closed window).
class Closing : public testing::ScriptedBackend {
public:
    void wait(Time, bool, KeyQueue&) override { throw HostStop{0, "the window was closed"}; }
};

TEST(Host, ABackendsStopEndsTheRunCutShort) {
    Script program({{Phase::title, Wait::key()}, {Phase::done, Wait::end(0)}});
    Closing backend;
    Watch watch;
    Host host(backend, false, {&watch});
    const Ending ending = host.run(program);
    EXPECT_TRUE(ending.cutShort);
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.why, "the window was closed");
    EXPECT_EQ(watch.finished, 1);
    EXPECT_TRUE(backend.closed);
    host.finish();  // once only
    EXPECT_EQ(watch.finished, 1);
}

}  // namespace
}  // namespace demo3d
