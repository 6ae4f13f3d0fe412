// SIGINT, SIGTERM and SIGHUP end the run at the next wait or key poll, so that
// the host is always given back and every output is completed.
#pragma once

namespace demo3d::display {

// Installs the handlers (without SA_RESTART, so blocking waits wake up).
void installStopSignals();
// The stop signal that arrived, or 0.
int stopSignal();
// Throws HostStop with status 128 + the signal when one has arrived.
void stopIfSignalled();

}  // namespace demo3d::display
