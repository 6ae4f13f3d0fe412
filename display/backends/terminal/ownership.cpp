// The terminal held and given back. What a crash or std::terminate needs to
// undo lives in this file's statics, since a signal handler can reach
// nothing else.
#include "display/backends/terminal/ownership.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <initializer_list>

#include "process/signals.h"

namespace demo3d::display::term {

namespace {

// Alternate screen, cursor hidden, no autowrap (so the last cell never scrolls).
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m";
// CAN first: the last piece may have been cut short inside a sequence.
constexpr char kLeave[] = "\x18\x1b[0m\x1b(B\x1b[?7h\x1b[?25h\x1b[?1049l";
// How long a terminal that takes nothing is waited for.
constexpr int kPatienceMs = 200;

volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t suspendAsked = 0;
volatile std::sig_atomic_t continued = 0;

void onResize(int) { resized = 1; }
void onSuspend(int) { suspendAsked = 1; }
void onContinue(int) { continued = 1; }

// What giveBack needs; set while the terminal is ours.
struct termios savedModes;
volatile std::sig_atomic_t terminalIsOurs = 0;
std::terminate_handler previousTerminate = nullptr;

// A descriptor of our own where the terminal can be opened again, so that
// the shell's shares no flag with it; else standard output itself, its flags
// put back with the terminal.
volatile int outFd = STDOUT_FILENO;
volatile int sharedFlags = -1;  // standard output's own flags, while we changed them
// A terminal that did not take the last bytes in time is not waited for again.
volatile std::sig_atomic_t stuck = 0;

long monotonicMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Async-signal-safe: a crash calls it too. Keys typed and not read are
// dropped, not left for the shell to run.
void giveBack() {
    if (!terminalIsOurs) return;
    // A terminal that takes nothing (a frozen session) would find the way
    // back behind frames it is never to show: they are dropped for it.
    if (!writeAll(kLeave, sizeof kLeave - 1) && stuck) {
        ::tcflush(outFd, TCOFLUSH);
        stuck = 0;
        writeAll(kLeave, sizeof kLeave - 1);
    }
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    if (sharedFlags >= 0) ::fcntl(STDOUT_FILENO, F_SETFL, sharedFlags);
    terminalIsOurs = 0;
}

[[noreturn]] void onTerminate() {
    giveBack();
    if (previousTerminate) previousTerminate();
    std::abort();
}

void openOutput() {
    char name[256];
    struct stat mine {
    }, theirs{};
    int fd = -1;
    if (::ttyname_r(STDOUT_FILENO, name, sizeof name) == 0)
        fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 &&
        (::fstat(fd, &mine) != 0 || ::fstat(STDOUT_FILENO, &theirs) != 0 || mine.st_rdev != theirs.st_rdev)) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
        if (flags >= 0 && !(flags & O_NONBLOCK)) {
            sharedFlags = flags;
            ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
        }
        fd = STDOUT_FILENO;
    }
    outFd = fd;
    stuck = 0;
}

void closeOutput() {
    if (outFd != STDOUT_FILENO) ::close(outFd);
    outFd = STDOUT_FILENO;
    sharedFlags = -1;
}

}  // namespace

int outputFd() { return outFd; }

bool writeAll(const char* data, std::size_t n) {
    long since = monotonicMs();
    while (n > 0) {
        const ssize_t k = ::write(outFd, data, n);
        if (k > 0) {
            data += k;
            n -= static_cast<std::size_t>(k);
            since = monotonicMs();
            continue;
        }
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && errno != EAGAIN) return false;  // hung up: nothing more to show
        const long waited = monotonicMs() - since;
        if (stuck || waited >= kPatienceMs) {
            stuck = 1;
            return false;
        }
        pollfd p{outFd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(kPatienceMs - waited));
    }
    return true;
}

sigset_t handledSignals() {
    sigset_t set = process::stopSignals();
    for (int sig : {SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&set, sig);
    return set;
}

SignalsSeen takeSignals() {
    SignalsSeen seen{resized != 0, suspendAsked != 0, continued != 0};
    resized = 0;
    suspendAsked = 0;
    continued = 0;
    return seen;
}

void Ownership::take() {
    savedModes = original_;
    openOutput();
    enter();
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sa.sa_handler = onResize;
    sigaction(SIGWINCH, &sa, &oldWinch_);
    sa.sa_handler = onSuspend;
    sigaction(SIGTSTP, &sa, &oldTstp_);
    sa.sa_handler = onContinue;
    sigaction(SIGCONT, &sa, &oldCont_);
    previousTerminate = std::set_terminate(onTerminate);
    process::onCrash(giveBack);
}

void Ownership::enter() {
    struct termios raw = original_;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
    raw.c_cflag |= CS8;
    // ISIG stays: Ctrl-C and Ctrl-Z come as signals. Ctrl-\ would dump
    // core with the terminal still raw, so it is just a key.
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    // Only input modes change: nothing needs the output drained first,
    // which a terminal that stops reading would never do.
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    terminalIsOurs = 1;
    writeAll(kEnter, sizeof kEnter - 1);
}

void Ownership::suspend() {
    giveBack();
    // Continued already (SIGCONT is blocked here but stays pending): the
    // job was resumed before we got to stop, so stopping now would hang.
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGCONT)) return;
    struct sigaction dfl {
    }, mine{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &mine);
    ::raise(SIGTSTP);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // stops here until SIGCONT
    sigprocmask(SIG_BLOCK, &tstp, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
}

void Ownership::release() {
    giveBack();
    closeOutput();
    sigaction(SIGWINCH, &oldWinch_, nullptr);
    sigaction(SIGTSTP, &oldTstp_, nullptr);
    sigaction(SIGCONT, &oldCont_, nullptr);
    std::set_terminate(previousTerminate);
    process::onCrash(nullptr);
}

}  // namespace demo3d::display::term
