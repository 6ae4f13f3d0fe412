// The terminal backend: raw input without echo, the alternate screen, waits on
// stdin that wake for signals, and giving the terminal back on every way out.
#include "display/backends/terminal/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "display/signals.h"
#include "display/backends/terminal/input.h"
#include "display/backends/terminal/painter.h"
#include "display/backends/terminal/probe.h"
#include "display/backends/terminal/settings.h"

namespace demo3d::display {

namespace {

using namespace std::chrono_literals;
using term::TermSize;

constexpr int kMinCols = 40, kMinRows = 12;
// How long after an ESC the rest of a sequence may come.
constexpr Time kEscapeTimeout = 50ms;
constexpr Time kProbeTimeout = 300ms;

// Alternate screen, cursor hidden, no autowrap (so the last cell never scrolls).
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m";
constexpr char kLeave[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t suspendAsked = 0;
volatile std::sig_atomic_t continued = 0;

void onResize(int) { resized = 1; }
void onSuspend(int) { suspendAsked = 1; }
void onContinue(int) { continued = 1; }

// What std::terminate needs to give the terminal back; set while it is ours.
struct termios savedModes;
volatile std::sig_atomic_t terminalIsOurs = 0;
std::terminate_handler previousTerminate = nullptr;

void writeAll(const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t k = ::write(STDOUT_FILENO, data, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{STDOUT_FILENO, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return;  // the terminal is gone (hung up): nothing more to show
        }
        data += k;
        n -= static_cast<std::size_t>(k);
    }
}

// Async-signal-safe: a crash calls it too. Keys typed and not read are
// dropped, not left for the shell to run.
void giveBack() {
    if (!terminalIsOurs) return;
    writeAll(kLeave, sizeof kLeave - 1);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedModes);
    terminalIsOurs = 0;
}

[[noreturn]] void onTerminate() {
    giveBack();
    if (previousTerminate) previousTerminate();
    std::abort();
}

TermSize querySize() {
    TermSize s;
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        s.cols = ws.ws_col;
        s.rows = ws.ws_row;
        if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
            s.cellWidth = ws.ws_xpixel / ws.ws_col;
            s.cellHeight = ws.ws_ypixel / ws.ws_row;
        }
    }
    return s;
}

sigset_t handledSignals() {
    sigset_t set = stopSignals();
    for (int sig : {SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&set, sig);
    return set;
}

class TerminalBackend : public Backend {
public:
    explicit TerminalBackend(const struct termios& modes) : original_(modes) {}
    ~TerminalBackend() override { close(); }

    // Takes the terminal: raw modes, the alternate screen, the handlers.
    void open() {
        savedModes = original_;
        enter();
        struct sigaction sa{};
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        sa.sa_handler = onResize;
        sigaction(SIGWINCH, &sa, &oldWinch_);
        sa.sa_handler = onSuspend;
        sigaction(SIGTSTP, &sa, &oldTstp_);
        sa.sa_handler = onContinue;
        sigaction(SIGCONT, &sa, &oldCont_);
        previousTerminate = std::set_terminate(onTerminate);
        onCrash(giveBack);
        size_ = querySize();
        open_ = true;
    }

    // What came in while the probe waited for its replies. The decoder learns
    // where a reply cut short by the probe's timeout stands, so that its rest
    // is no key; keys typed before the first page is up are dropped.
    void afterProbe(const std::string& bytes) {
        std::vector<int> dropped;
        decoder_.feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), dropped);
    }

    void usePainter(std::unique_ptr<term::Painter> painter, bool kitty) {
        painter_ = std::move(painter);
        kitty_ = kitty;
    }

    void present(const Framebuffer& screen, Phase phase) override {
        last_ = &screen;
        phase_ = phase;
        out_.clear();
        // A painter may start threads (libchafa's pool); made with these
        // signals blocked, they leave them to this thread, whose waits wake.
        const sigset_t handled = handledSignals();
        sigset_t before;
        sigprocmask(SIG_BLOCK, &handled, &before);
        painter_->paint(screen, size_, out_);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        writeAll(out_.data(), out_.size());
    }

    void wait(Time deadline, bool untilKey, KeyQueue& keys) override {
        const sigset_t handled = handledSignals();
        sigset_t waitMask;
        sigprocmask(SIG_BLOCK, &handled, &waitMask);
        handleSignals();
        if (stopSignal() == 0 && !(untilKey && !keys.empty())) {
            Time until = deadline;
            if (decoder_.pending()) until = std::min(until, lastByte_ + kEscapeTimeout);
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (until == Time::max()) {
                ::ppoll(&p, 1, nullptr, &waitMask);
            } else {
                const Time left = std::max(until - now(), Time{0});
                const timespec ts{static_cast<time_t>(left.count() / 1000000000),
                                  static_cast<long>(left.count() % 1000000000)};
                ::ppoll(&p, 1, &ts, &waitMask);
            }
            handleSignals();
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                sigprocmask(SIG_SETMASK, &waitMask, nullptr);
                throw HostStop{128 + SIGHUP, "the terminal has gone"};
            }
            // Told to end: what was typed is left for giveBack to discard.
            if (stopSignal() == 0) readKeys(keys);
        }
        sigprocmask(SIG_SETMASK, &waitMask, nullptr);
    }

    void poll(KeyQueue& keys) override { readKeys(keys); }

    Time now() override { return std::chrono::steady_clock::now().time_since_epoch(); }

    void close() override {
        if (!open_) return;
        open_ = false;
        if (kitty_) writeAll("\x1b_Ga=d,q=2\x1b\\", 12);
        giveBack();
        sigaction(SIGWINCH, &oldWinch_, nullptr);
        sigaction(SIGTSTP, &oldTstp_, nullptr);
        sigaction(SIGCONT, &oldCont_, nullptr);
        std::set_terminate(previousTerminate);
        onCrash(nullptr);
        last_ = nullptr;
    }

private:
    void enter() {
        struct termios raw = original_;
        raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
        raw.c_cflag |= CS8;
        // ISIG stays: Ctrl-C and Ctrl-Z come as signals. Ctrl-\ would dump
        // core with the terminal still raw, so it is just a key.
        raw.c_cc[VQUIT] = _POSIX_VDISABLE;
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
        terminalIsOurs = 1;
        writeAll(kEnter, sizeof kEnter - 1);
    }

    // Runs with the handled signals blocked, so no flag is lost between its
    // test and its reset.
    void handleSignals() {
        if (suspendAsked) {
            suspendAsked = 0;
            suspend();
        }
        if (continued) {
            continued = 0;
            enter();  // the shell may have set its own modes while we were stopped
            redraw();
        }
        if (resized) {
            resized = 0;
            redraw();
        }
    }

    // Ctrl-Z: the terminal back as it was, then really stop; SIGCONT (which
    // continues us even while blocked) has us take it again.
    void suspend() {
        giveBack();
        // Continued already (SIGCONT is blocked here but stays pending): the
        // job was resumed before we got to stop, so stopping now would hang.
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGCONT)) {
            continued = 1;
            return;
        }
        struct sigaction dfl{}, mine{};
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
        continued = 1;
    }

    void redraw() {
        size_ = querySize();
        painter_->invalidate();
        if (last_) present(*last_, phase_);
    }

    void readKeys(KeyQueue& keys) {
        unsigned char buf[256];
        std::vector<int> decoded;
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) break;
            decoder_.feed(buf, static_cast<std::size_t>(n), decoded);
            lastByte_ = now();
            if (static_cast<std::size_t>(n) < sizeof buf) break;
        }
        if (decoder_.pending() && now() - lastByte_ >= kEscapeTimeout) decoder_.flush(decoded);
        for (int k : decoded) keys.push(k);
    }

    struct termios original_;
    std::unique_ptr<term::Painter> painter_;
    bool kitty_ = false;
    bool open_ = false;
    TermSize size_;
    const Framebuffer* last_ = nullptr;
    Phase phase_ = Phase::start;
    std::string out_;
    term::KeyDecoder decoder_;
    Time lastByte_{0};
    struct sigaction oldWinch_{}, oldTstp_{}, oldCont_{};
};

// Asks the terminal what it can show; the terminal is already raw. `replies`
// gets every byte that came, replies or not.
term::PictureMode probePictures(std::string& replies) {
    writeAll(term::kProbeQuery, std::strlen(term::kProbeQuery));
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto left = kProbeTimeout - (std::chrono::steady_clock::now() - start);
        if (left <= Time{0}) return term::PictureMode::symbols;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1) <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) replies.append(buf, static_cast<std::size_t>(n));
        const term::ProbeResult r = term::readProbeReplies(replies);
        if (r.done) return r.mode;
    }
}

bool canStartTerminal(const HostSettings& /*settings*/, std::string& why) {
    if (!::isatty(STDIN_FILENO)) {
        why = "standard input is not a terminal";
        return false;
    }
    if (!::isatty(STDOUT_FILENO)) {
        why = "standard output is not a terminal";
        return false;
    }
    const TermSize size = querySize();
    if (size.cols < kMinCols || size.rows < kMinRows) {
        why = "the terminal has " + std::to_string(size.cols) + "x" + std::to_string(size.rows) +
              " cells, fewer than " + std::to_string(kMinCols) + "x" + std::to_string(kMinRows);
        return false;
    }
    return true;
}

std::unique_ptr<Backend> openTerminal(const HostSettings& /*host*/, int /*width*/, int /*height*/, std::string& why) {
    const TerminalSettings& settings = terminalSettings;
    struct termios modes;
    if (::tcgetattr(STDIN_FILENO, &modes) != 0) {
        why = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return nullptr;
    }

    const term::ColorDepth depth = term::colorDepthFor(std::getenv("COLORTERM"), std::getenv("TERM"));
    // Braille where a terminal shows no pixels: lines and cubes keep their shape.
    term::PictureMode mode = term::PictureMode::braille;
    if (settings.termGraphics == "symbols") mode = term::PictureMode::symbols;
    if (settings.termGraphics == "sixel") mode = term::PictureMode::sixel;
    if (settings.termGraphics == "kitty") mode = term::PictureMode::kitty;

    if (mode == term::PictureMode::sixel && !term::makeSixelPainter(depth)) {
        why = "this build draws no sixel pictures (it was built without libchafa)";
        return nullptr;
    }

    auto t = std::make_unique<TerminalBackend>(modes);
    t->open();
    // The probe needs the terminal raw already, and its replies unechoed.
    if (settings.termGraphics == "auto" && !term::insideMultiplexer(std::getenv("TMUX"), std::getenv("TERM"))) {
        std::string replies;
        const term::PictureMode found = probePictures(replies);
        if (found == term::PictureMode::sixel || found == term::PictureMode::kitty) mode = found;
        t->afterProbe(replies);
    }
    std::unique_ptr<term::Painter> painter;
    if (mode == term::PictureMode::sixel) painter = term::makeSixelPainter(depth);
    if (mode == term::PictureMode::kitty) painter = term::makeKittyPainter(depth);
    if (mode == term::PictureMode::symbols) painter = term::makeSymbolPainter(depth);
    // Braille where the terminal can show nothing better, or this build cannot.
    if (!painter) painter = term::makeBraillePainter(depth);
    t->usePainter(std::move(painter), mode == term::PictureMode::kitty);
    return t;
}

}  // namespace

const BackendType terminalBackend = {
    "terminal",
    "the terminal it runs in: braille or quadrant symbols in colour, or sixel or kitty pictures",
    true,
    false,
    canStartTerminal,
    openTerminal,
    &terminalOptions,
};

}  // namespace demo3d::display
