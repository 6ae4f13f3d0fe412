// Keys and waits: a key stays waiting for kbhit, typed-ahead keys wait their
// turn, delays run on the host's clock, observers see each real wait.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "display/console.h"
#include "display/graphics.h"
#include "display/host.h"
#include "tests/support/testhost.h"

namespace demo3d {
namespace {

struct Event {
    display::Wait kind;
    long count;
    long ms;
};

class Recorder : public display::Observer {
public:
    std::vector<Event> events;
    void waitBegins(const display::Framebuffer&, display::Wait kind, long count, display::Time now) override {
        events.push_back({kind, count, static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count())});
    }
};

TEST(Console, KeysWaitInOrderAndKbhitLeavesThem) {
    testing::ScriptedBackend* backend = testing::startGraphics();
    backend->keysAtPoll[2] = 2;
    EXPECT_EQ(kbhit(), 0);  // poll 1
    EXPECT_NE(kbhit(), 0);  // poll 2 brings two keys
    EXPECT_NE(kbhit(), 0);
    EXPECT_EQ(getch(), 't');
    EXPECT_NE(kbhit(), 0);
    EXPECT_EQ(getch(), 't');
    EXPECT_EQ(kbhit(), 0);
}

TEST(Console, DelaysAndKeyWaitsAreSeen) {
    testing::ScriptedBackend* backend = testing::startGraphics();
    Recorder rec;
    display::addObserver(&rec);
    putpixel(1, 1, 2);
    delay(25);
    delay(25);
    getch();  // nothing waiting: a real wait, answered by the host
    backend->keysAtPoll[backend->polls + 1] = 1;
    kbhit();
    getch();  // a key is there: no wait
    ASSERT_EQ(rec.events.size(), 3u);
    EXPECT_EQ(rec.events[0].kind, display::Wait::delay);
    EXPECT_EQ(rec.events[0].ms, 0);
    EXPECT_EQ(rec.events[1].count, 2);
    EXPECT_EQ(rec.events[1].ms, 25);
    EXPECT_EQ(rec.events[2].kind, display::Wait::key);
    EXPECT_EQ(rec.events[2].count, 1);
    EXPECT_EQ(rec.events[2].ms, 50);
    // Shown once: the picture did not change after the first delay.
    EXPECT_EQ(backend->presents, 1);
    display::clearObservers();
}

TEST(Console, KeyArrivesAtTheAskedPoll) {
    testing::startGraphics();
    display::keyAtPoll(3);
    EXPECT_EQ(kbhit(), 0);
    EXPECT_EQ(kbhit(), 0);
    EXPECT_NE(kbhit(), 0);
    getch();
    EXPECT_EQ(kbhit(), 0);
}

TEST(Console, TextModeGivesTheHostBack) {
    bool closed = false;
    testing::startGraphics()->closedFlag = &closed;
    closegraph();
    EXPECT_TRUE(closed);
    textmode(-1);  // already given back: nothing more happens
}

}  // namespace
}  // namespace demo3d
