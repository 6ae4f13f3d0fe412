// The one display and host of the program, and how the outside configures it.
#include "display/host.h"

#include "display/hoststate.h"

namespace demo3d::display {

HostState& makeHost() {
    static HostState state;
    madeHost = &state;
    return state;
}

void configureHost(const HostSettings& settings) { host().settings = settings; }
void addObserver(Observer* observer) { host().observers.push_back(observer); }
void clearObservers() { host().observers.clear(); }
void keyAtPoll(long n) { host().pollTarget = n; }
const std::string& startupFailure() { return host().failure; }
const Framebuffer* currentScreen() { return host().screen.get(); }

void useBackend(std::unique_ptr<Backend> backend) {
    HostState& h = host();
    h.injected = std::move(backend);
}

void presentIfChanged() {
    HostState& h = host();
    if (!h.backend || !h.screen) return;
    if (h.screen->version() == h.presentedVersion) return;
    h.backend->present(*h.screen);
    h.presentedVersion = h.screen->version();
}

void endGraphics() {
    HostState& h = host();
    if (!h.backend) return;
    if (!h.finished) {
        h.finished = true;
        Time now = h.backend->now();
        for (Observer* o : h.observers) o->finish(now);
    }
    h.backend->close();
    h.backend.reset();
}

void shutdownHost() { endGraphics(); }

void resetHost() {
    endGraphics();
    host() = HostState{};
}

}  // namespace demo3d::display
