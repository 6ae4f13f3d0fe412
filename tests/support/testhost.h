// The program in the test's own process: a scripted backend on a virtual
// clock, and the scene and host made fresh between runs.
#pragma once

#include <map>

#include "display/backend.h"
#include "display/host.h"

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
    void wait(display::Time deadline, bool untilKey, display::KeyQueue& keys) override;
    void poll(display::KeyQueue& keys) override;
    display::Time now() override { return clock_; }
    void close() override {
        if (closedFlag) *closedFlag = true;
    }

private:
    display::Time clock_{0};
};

// The scene all zero and the host forgotten, as at program start, with
// `settings` for the next start of graphics.
void resetProgram(const display::HostSettings& settings = {});

// resetProgram for a headless run, on a ScriptedBackend (returned, owned by the host).
ScriptedBackend* freshHost(bool ega = false);

// A fresh host that asks for a window where there is no display: every
// start of graphics fails.
void hostWithoutDisplay();

// freshHost, then graphics started and the start values set, as the program
// does before its title page.
ScriptedBackend* startGraphics(bool ega = false);

}  // namespace demo3d::testing
