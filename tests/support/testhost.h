// A host for tests: a scripted backend on a virtual clock, and a fresh
// program state with graphics started on it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "screens/display/backend.h"
#include "screens/display/host.h"

namespace demo3d::testing {

// Waits advance a virtual clock; a key wait gets one key at once, as headless.
// keysAtPoll[k] = n delivers n keys at the k-th poll (poll 1 is the title
// page's key wait, poll k + 1 the key poll of frame k).
class ScriptedBackend : public display::Backend {
public:
    std::map<long, int> keysAtPoll;
    long presents = 0;
    long polls = 0;
    // The host destroys its backend when it closes; set this to learn of it.
    bool* closedFlag = nullptr;

    void present(const display::Framebuffer&) override { ++presents; }
    void wait(display::Time deadline, bool untilKey, display::KeyQueue& keys) override {
        if (untilKey) {
            keys.push('k');
            return;
        }
        if (deadline > clock_) clock_ = deadline;
    }
    void poll(display::KeyQueue& keys) override {
        ++polls;
        auto it = keysAtPoll.find(polls);
        if (it != keysAtPoll.end()) {
            for (int i = 0; i < it->second; ++i) keys.push('t');
        }
    }
    display::Time now() override { return clock_; }
    void close() override {
        if (closedFlag) *closedFlag = true;
    }
    bool virtualClock() const override { return true; }

private:
    display::Time clock_{0};
};

// Zero scene, fresh host on a ScriptedBackend (returned, owned by the host).
ScriptedBackend* freshHost(bool ega = false);

// A fresh host that asks for a window where there is no display: every
// start of graphics fails.
void hostWithoutDisplay();

// freshHost, then graphics started and the start values set, as the program
// does before its title page.
ScriptedBackend* startGraphics(bool ega = false);

// Sets the generator to a state whose next draw random(n) gives `first` and
// after which `wanted` holds; `wanted` may draw on with random(). False when
// no such state exists.
bool findRandomState(int n, int first, const std::function<bool()>& wanted);

}  // namespace demo3d::testing
