// Stop signals as a flag the waits turn into HostStop; crash signals as a last
// chance to give the terminal back.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>

#include "process/signals.h"

namespace demo3d::process {

namespace {

volatile std::sig_atomic_t pending = 0;
std::atomic<void (*)()> crashUndo{nullptr};
struct sigaction beforeCrash[NSIG];

// Faults: nothing after them can be trusted, so no run is finished.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// Every other signal whose default is to end the process, but SIGPIPE and SIGXFSZ.
constexpr int kStopSignals[] = {SIGINT,    SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,
                                SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSTKFLT, SIGXCPU};

template <typename F>
void forEachStopSignal(F f) {
    for (int sig : kStopSignals) f(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

bool ignoredAtStart(int sig) {
    struct sigaction now {};
    return sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN;
}

void onStop(int sig) {
    if (pending == 0) pending = sig;
}

void onCrashSignal(int sig, siginfo_t* info, void*) {
    if (void (*undo)() = crashUndo.load()) undo();
    const bool fault = info && info->si_code > 0;
    if (fault && (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL)) {
        // The instruction faults again on return, now into the action from
        // before ours: the default, or a sanitizer's report.
        sigaction(sig, &beforeCrash[sig], nullptr);
        return;
    }
    // Sent (kill, abort): die of it as the default would, with no report.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, fault ? &beforeCrash[sig] : &dfl, nullptr);
    raise(sig);
}

}  // namespace

void installStopSignals() {
    // Twice would take our own crash handler for the one to fall back on.
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sa.sa_handler = onStop;
    forEachStopSignal([&](int sig) {
        if (!ignoredAtStart(sig)) sigaction(sig, &sa, nullptr);
    });
    sa.sa_flags = SA_SIGINFO;
    sa.sa_sigaction = onCrashSignal;
    for (int sig : kCrashSignals) {
        if (!ignoredAtStart(sig)) sigaction(sig, &sa, &beforeCrash[sig]);
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    forEachStopSignal([&](int sig) { sigaddset(&set, sig); });
    return set;
}

int stopSignal() { return pending; }

void dieOf(int sig) {
    std::fflush(nullptr);
    const struct rlimit noCore { 0, 0 };
    setrlimit(RLIMIT_CORE, &noCore);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    // A signal whose default is not to end the process: end as the shell would say.
    _exit(128 + sig);
}

void onCrash(void (*undo)()) { crashUndo.store(undo); }

}  // namespace demo3d::process
