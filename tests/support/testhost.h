// The program in the test's own process: a scripted backend on a virtual
// clock, driven by the host as main drives it.
#pragma once

#include <map>
#include <vector>

#include "app/program.h"
#include "display/backend.h"
#include "display/host.h"

namespace demo3d::testing {

// Waits advance a virtual clock; a key wait gets one key at once, as headless.
// keysAtPoll[k] = n delivers n keys at the k-th poll: the host polls before
// each step, so poll 1 comes before the title page and poll k + 1 before
// frame k's key poll.
class ScriptedBackend : public display::Backend {
public:
    std::map<long, int> keysAtPoll;
    long polls = 0;
    // What was shown, in order.
    std::vector<display::Phase> presented;
    bool closed = false;

    void present(const display::Framebuffer&, display::Phase phase) override { presented.push_back(phase); }
    void wait(display::Time deadline, bool untilKey, display::KeyQueue& keys) override;
    void poll(display::KeyQueue& keys) override;
    display::Time now() override { return clock_; }
    void close() override { closed = true; }

private:
    display::Time clock_{0};
};

// A whole run on a ScriptedBackend, its observers told as main tells them.
struct ScriptedRun {
    explicit ScriptedRun(const RunSettings& settings = {}, bool ega = false,
                         std::vector<display::Observer*> observers = {}, bool fps = false);
    display::Ending run() { return host.run(program); }

    ScriptedBackend backend;
    Program program;
    display::Host host;
};

// A whole run on the headless backend, as `--backend headless` makes it.
display::Ending runHeadless(const RunSettings& settings, std::vector<display::Observer*> observers = {},
                            bool ega = false, bool fps = false);

// A program with graphics started and the start values set, as it is just
// before its title page; no host.
Program startedProgram(bool ega = false);

}  // namespace demo3d::testing
