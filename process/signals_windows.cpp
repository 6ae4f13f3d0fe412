// Windows has no POSIX signals: what ends a console program there is a
// console control event (Ctrl-C, Ctrl-Break, the console closed, the user
// logging off). Each is turned into the stop signal it stands for, so the run
// ends at the next turn or wait as on Linux, its outputs finished.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "process/signals.h"

namespace demo3d::process {

namespace {

std::atomic<int> pending{0};
// Set once main has finished everything and is about to leave.
HANDLE finished = nullptr;

// The longest a closed console waits for the run to finish: Windows ends the
// process itself after about five seconds.
constexpr DWORD kCloseGrace = 4000;

BOOL WINAPI onControl(DWORD event) {
    int sig = 0;
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            sig = SIGINT;
            break;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            sig = SIGTERM;
            break;
        default:
            return FALSE;
    }
    int none = 0;
    pending.compare_exchange_strong(none, sig);
    // The handler runs on a thread of its own. After a close, logoff or
    // shutdown event the process ends as soon as it returns, so it waits for
    // main to finish the outputs first.
    if (sig == SIGTERM && finished) WaitForSingleObject(finished, kCloseGrace);
    return TRUE;
}

}  // namespace

void installStopSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onControl, TRUE);
    // A crash shows no error box that would wait for a user who is not there.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

int stopSignal() { return pending.load(); }

void dieOf(int sig) {
    std::fflush(nullptr);
    if (finished) SetEvent(finished);
    // No signal to die of: the status says which one ended it, as a shell
    // would report it on Linux.
    ExitProcess(static_cast<UINT>(128 + sig));
}

void onCrash(void (*)()) {}

}  // namespace demo3d::process
