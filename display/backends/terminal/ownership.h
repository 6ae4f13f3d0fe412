// Taking the terminal and giving it back on every way out: its input modes,
// the alternate screen, a descriptor for writes that never wait on it, the
// resize, suspend and continue signals, and the way back from a crash.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>

namespace demo3d::display::term {

// Where output goes: writes to it never block, so a terminal that stops
// reading holds up neither the waits, the signals nor the way out.
int outputFd();

// Everything, unless the terminal takes nothing for a moment (or is gone):
// such a terminal is not waited for again. Async-signal-safe.
bool writeAll(const char* data, std::size_t n);

// The handled signals: blocked, waits see them without a race.
sigset_t handledSignals();

// What came since the last call, each reset as it is read; call it with
// handledSignals() blocked, so that none is lost between read and reset.
struct SignalsSeen {
    bool resized = false, suspend = false, continued = false;
};
SignalsSeen takeSignals();

class Ownership {
public:
    explicit Ownership(const struct termios& original) : original_(original) {}

    // Raw input without echo, the alternate screen, the handlers, and the
    // terminal given back by std::terminate and crashes.
    void take();
    // The modes and screen again, after a stop during which the shell may
    // have set its own.
    void enter();
    // Ctrl-Z: the terminal back as it was, then really stop until continued.
    // Returns once the terminal is to be taken again.
    void suspend();
    // The terminal and the handlers back as they were.
    void release();

private:
    struct termios original_;
    struct sigaction oldWinch_ {
    }, oldTstp_{}, oldCont_{};
};

}  // namespace demo3d::display::term
