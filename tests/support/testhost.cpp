#include "tests/support/testhost.h"

#include <cstdlib>

#include "scene/state.h"
#include "pages/setupgraphics.h"

namespace demo3d::testing {

void ScriptedBackend::wait(display::Time deadline, bool untilKey, display::KeyQueue& keys) {
    if (untilKey) {
        keys.push('k');
        return;
    }
    if (deadline > clock_) clock_ = deadline;
}

void ScriptedBackend::poll(display::KeyQueue& keys) {
    ++polls;
    auto it = keysAtPoll.find(polls);
    if (it != keysAtPoll.end()) {
        for (int i = 0; i < it->second; ++i) keys.push('t');
    }
}

void resetProgram(const display::HostSettings& settings) {
    scene = Scene{};
    display::resetHost();
    display::configureHost(settings);
}

ScriptedBackend* freshHost(bool ega) {
    display::HostSettings settings;
    settings.backend = "headless";
    settings.ega = ega;
    resetProgram(settings);
    auto backend = std::make_unique<ScriptedBackend>();
    ScriptedBackend* raw = backend.get();
    display::useBackend(std::move(backend));
    return raw;
}

void hostWithoutDisplay() {
    display::HostSettings settings;
    settings.backend = "window";
    resetProgram(settings);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
}

ScriptedBackend* startGraphics(bool ega) {
    ScriptedBackend* backend = freshHost(ega);
    setupgraphics();
    initvars();
    return backend;
}

}  // namespace demo3d::testing
