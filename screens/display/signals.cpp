/*
 * The handler only notes the signal number, and ordinary code later turns it into a HostStop
 * exception, because throwing out of a signal handler is undefined.
 */
#include "screens/display/signals.h"

#include <csignal>

#include "screens/display/backend.h"

namespace demo3d::display {

namespace {

volatile std::sig_atomic_t pending = 0;

void onStop(int sig) {
    // The first signal wins: SIGINT (2) followed by SIGTERM still gives status 130.
    if (pending == 0) pending = sig;
}

}  // namespace

void installStopSignals() {
    struct sigaction sa{};
    sa.sa_handler = onStop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int stopSignal() { return pending; }

void stopIfSignalled() {
    if (int sig = pending) throw HostStop{128 + sig, ""};
}

}  // namespace demo3d::display
