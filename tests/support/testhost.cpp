/*
 * Drives the program inside the test process, with no real terminal or window. The scripted
 * backend's waits return at once: a key wait pushes a key, and a timed wait only moves a virtual
 * clock. The same entries in keysAtPoll therefore give keys at the same polls on every run.
 */
#include "tests/support/testhost.h"

#include "display/backends/headless/headless.h"
#include "pages/setupgraphics.h"

namespace demo3d::testing {

void ScriptedBackend::wait(display::Time deadline, bool untilKey, display::KeyQueue& keys) {
    if (untilKey) {
        keys.push('k');
        return;
    }
    // The clock never goes back: at 50, a deadline of 30 leaves it at 50.
    if (deadline > clock_) clock_ = deadline;
}

void ScriptedBackend::poll(display::KeyQueue& keys) {
    // Counted before the lookup, so the first call is poll 1.
    ++polls;
    auto it = keysAtPoll.find(polls);
    if (it != keysAtPoll.end()) {
        for (int i = 0; i < it->second; ++i) keys.push('t');
    }
}

ScriptedRun::ScriptedRun(const RunSettings& settings, bool ega, std::vector<display::Observer*> observers, bool fps)
    : program(settings, true, ega), host(backend, fps, std::move(observers)) {}

display::Ending runHeadless(const RunSettings& settings, std::vector<display::Observer*> observers, bool ega,
                            bool fps) {
    display::HeadlessBackend backend;
    Program program(settings, true, ega);
    display::Host host(backend, fps, std::move(observers));
    return host.run(program);
}

Program startedProgram(bool ega) {
    Program program(RunSettings{}, true, ega);
    setupgraphics(program.graphics);
    initvars(program.scene, program.graphics);
    return program;
}

}  // namespace demo3d::testing
