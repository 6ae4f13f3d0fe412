// Keys, waiting and text mode over the host's backend. Every wait shows the
// finished screen first and tells the observers.
#include "screens/display/console.h"

#include <chrono>

#include "screens/display/hoststate.h"
#include "screens/display/signals.h"

namespace demo3d {

using display::host;
using display::HostState;
using display::Wait;

namespace {

constexpr int kInjectedKey = ' ';

void tellWaitBegins(HostState& h, Wait kind, long count) {
    display::Time now = h.backend->now();
    for (display::Observer* o : h.observers) o->waitBegins(*h.screen, kind, count, now);
}

}  // namespace

int kbhit() {
    HostState& h = host();
    ++h.polls;
    if (h.backend) h.backend->poll(h.keys);
    display::stopIfSignalled();
    if (h.pollTarget > 0 && h.polls == h.pollTarget && h.keys.empty()) h.keys.push(kInjectedKey);
    return h.keys.empty() ? 0 : 1;
}

int getch() {
    HostState& h = host();
    ++h.keyWaits;
    if (h.backend && h.keys.empty()) h.backend->poll(h.keys);
    if (h.backend && h.screen && h.keys.empty()) {
        display::presentIfChanged();
        tellWaitBegins(h, Wait::key, h.keyWaits);
        const display::Time never = display::Time::max();
        while (h.keys.empty()) {
            display::stopIfSignalled();
            h.backend->wait(never, true, h.keys);
        }
        display::stopIfSignalled();
    }
    if (h.keys.empty()) return 0;  // no host: nothing can ever arrive
    return h.keys.pop();
}

void delay(unsigned ms) {
    HostState& h = host();
    ++h.delays;
    if (!h.backend) return;
    const display::Time deadline = h.backend->now() + std::chrono::milliseconds(ms);
    if (h.screen) {
        display::presentIfChanged();
        tellWaitBegins(h, Wait::delay, h.delays);
    }
    // A signal may cut a wait short; the wait goes on until its deadline otherwise.
    while (h.backend->now() < deadline) {
        display::stopIfSignalled();
        h.backend->wait(deadline, false, h.keys);
    }
    display::stopIfSignalled();
}

void textmode(int /*mode*/) { display::endGraphics(); }

}  // namespace demo3d
