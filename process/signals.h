// Every signal that would end the process ends the run first, at the host's
// next turn or wait (or in an output's write, which gives up on a reader that
// takes nothing), so that the host is always given back and every output is
// completed or said not to be; then the process dies of it. Crashes give the
// terminal back and then die as they would have.
#pragma once

#include <signal.h>

namespace demo3d::process {

// Installs the handlers (without SA_RESTART, so blocking waits wake up). A
// signal ignored when the program started stays ignored. SIGPIPE and SIGXFSZ
// are ignored: a write that fails is reported as failed, it does not kill.
void installStopSignals();
#ifndef _WIN32
// The stop signals this program handles: block them to wait without a race.
sigset_t stopSignals();
#endif
// The stop signal that arrived, or 0.
int stopSignal();

// Ends the process by `sig` as its default action would, so that a parent
// sees how it ended (a shell loop stops on Ctrl-C, a daemon sees its SIGTERM
// obeyed). Leaves no core file: the run was finished, not broken.
[[noreturn]] void dieOf(int sig);

// Called on a crash signal before the process dies: must be async-signal-safe.
// Null for nothing to undo.
void onCrash(void (*undo)());

}  // namespace demo3d::process
