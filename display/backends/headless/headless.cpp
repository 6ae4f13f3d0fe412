/*
 * Answers waits without sleeping: a key wait queues a space, a timed wait moves the clock that
 * now() reports.
 */
#include "display/backends/headless/headless.h"

namespace demo3d::display {

void HeadlessBackend::wait(Time deadline, bool untilKey, KeyQueue& keys) {
    if (untilKey) {
        // Nobody is there to press it: the key comes at once.
        keys.push(' ');
        // The deadline is ignored, so a key wait takes no virtual time.
        return;
    }
    // Never backwards: at 50, a wait until 30 stays at 50.
    if (deadline > clock_) clock_ = deadline;
}

// Not automatic, so openBackend starts it only when asked for by name.
const BackendType headlessBackend = {
    "headless",
    "nothing shown: keys pressed at once, waits on a virtual clock (captures, recordings)",
    false,
    true,
    [](const HostSettings&, const BackendSettings*, std::string&) { return true; },
    [](const HostSettings&, const BackendSettings*, int, int, std::string&) -> std::unique_ptr<Backend> {
        return std::make_unique<HeadlessBackend>();
    },
};

}  // namespace demo3d::display
