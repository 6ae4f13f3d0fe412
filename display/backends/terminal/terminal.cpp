// The terminal backend: raw input without echo, the alternate screen, waits on
// stdin that wake for signals, output that never waits on the terminal, and
// giving the terminal back on every way out.
#include "display/backends/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "display/backends/terminal/input.h"
#include "display/backends/terminal/pacer.h"
#include "display/backends/terminal/painter.h"
#include "display/backends/terminal/probe.h"
#include "display/backends/terminal/settings.h"
#include "display/backends/terminal/terminfo.h"
#include "process/signals.h"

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
// CAN first: the last piece may have been cut short inside a sequence.
constexpr char kLeave[] = "\x18\x1b[0m\x1b(B\x1b[?7h\x1b[?25h\x1b[?1049l";
// Device attributes: answered once the terminal has taken all before it.
constexpr char kRequest[] = "\x1b[c";
// How long a terminal that takes nothing is waited for on the way out.
constexpr int kPatienceMs = 200;
constexpr Time kPatience = std::chrono::milliseconds(kPatienceMs);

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

// Output goes to a descriptor that never blocks: a terminal that stops
// reading must not hold up the waits, the signals or the way out. It is a
// descriptor of our own where the terminal can be opened again, so that the
// shell's shares no flag with it; else standard output itself, its flags put
// back with the terminal.
volatile int outFd = STDOUT_FILENO;
volatile int sharedFlags = -1;  // standard output's own flags, while we changed them
// A terminal that did not take the last bytes in time is not waited for again.
volatile std::sig_atomic_t stuck = 0;

long monotonicMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Everything, unless the terminal takes nothing for kPatienceMs (or is gone).
// Async-signal-safe.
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

// A descriptor of the terminal on standard output for writes that never block.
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
    sigset_t set = process::stopSignals();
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
        size_ = currentSize();
        open_ = true;
    }

    // What came in while the probe waited for its replies. The decoder learns
    // where a reply cut short by the probe's timeout stands, so that its rest
    // is no key; keys typed before the first page is up are dropped.
    void afterProbe(const std::string& bytes) {
        std::vector<int> dropped;
        decoder_.feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), dropped);
        answers_ = decoder_.replies();
        // Its device attributes reply is still to come: it answers none of our pieces.
        if (!term::readProbeReplies(bytes).done) ignoreAnswers_ = 1;
    }

    void usePainter(std::unique_ptr<term::Painter> painter, bool kitty) {
        painter_ = std::move(painter);
        kitty_ = kitty;
    }

    // The cell size the terminal gave when asked, for when the window size
    // it reports has no pixels.
    void useCellSize(int width, int height) {
        cellWidth_ = width;
        cellHeight_ = height;
        size_ = currentSize();
    }

    // Said on stderr once the terminal is given back.
    void note(const std::string& line) { notes_.push_back(line); }

    // The newest screen goes out as soon as the terminal has room for it:
    // while it is behind, screens are skipped, and then what it shows is
    // brought to the newest.
    void present(const Framebuffer& screen, Phase phase) override {
        last_ = &screen;
        phase_ = phase;
        unsent_ = true;
        pump();
    }

    void wait(Time deadline, bool untilKey, KeyQueue& keys) override {
        const sigset_t handled = handledSignals();
        sigset_t waitMask;
        sigprocmask(SIG_BLOCK, &handled, &waitMask);
        handleSignals();
        // Told to end: what was typed is left for giveBack to discard.
        while (process::stopSignal() == 0 && !(untilKey && !keys.empty())) {
            pump();
            const Time t = now();
            if (t >= deadline) break;
            Time until = deadline;
            if (decoder_.pending()) until = std::min(until, lastByte_ + kEscapeTimeout);
            if (unsent_) until = std::min(until, pacer_.nextChange(t));
            pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {pending_.empty() ? -1 : outFd, POLLOUT, 0}};
            if (until == Time::max()) {
                ::ppoll(p, 2, nullptr, &waitMask);
            } else {
                const Time left = std::max(until - t, Time{0});
                const timespec ts{static_cast<time_t>(left.count() / 1000000000),
                                  static_cast<long>(left.count() % 1000000000)};
                ::ppoll(p, 2, &ts, &waitMask);
            }
            handleSignals();
            if ((p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) || (p[1].revents & (POLLHUP | POLLERR)) || gone_) {
                sigprocmask(SIG_SETMASK, &waitMask, nullptr);
                throw HostStop{128 + SIGHUP, "the terminal has gone"};
            }
            if (process::stopSignal() == 0) readKeys(keys);
        }
        sigprocmask(SIG_SETMASK, &waitMask, nullptr);
    }

    void poll(KeyQueue& keys) override {
        flush();
        readKeys(keys);
    }

    Time now() override { return std::chrono::steady_clock::now().time_since_epoch(); }

    void close() override {
        if (!open_) return;
        open_ = false;
        finish();
        if (kitty_) writeAll("\x1b_Ga=d,q=2\x1b\\", 12);
        giveBack();
        closeOutput();
        for (const std::string& line : notes_) std::fprintf(stderr, "demo3d: %s\n", line.c_str());
        notes_.clear();
        sigaction(SIGWINCH, &oldWinch_, nullptr);
        sigaction(SIGTSTP, &oldTstp_, nullptr);
        sigaction(SIGCONT, &oldCont_, nullptr);
        std::set_terminate(previousTerminate);
        process::onCrash(nullptr);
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
        // Only input modes change: nothing needs the output drained first,
        // which a terminal that stops reading would never do.
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        terminalIsOurs = 1;
        writeAll(kEnter, sizeof kEnter - 1);
    }

    // Writes what it can of the piece on its way; true once it is all out.
    bool flush() {
        while (written_ < pending_.size()) {
            const ssize_t k = ::write(outFd, pending_.data() + written_, pending_.size() - written_);
            if (k > 0) {
                if (written_ == 0) firstWrite_ = now();
                written_ += static_cast<std::size_t>(k);
                continue;
            }
            if (k < 0 && errno == EINTR) continue;
            if (k < 0 && errno == EAGAIN) return false;
            gone_ = true;  // hung up
            pending_.clear();
            written_ = 0;
            return true;
        }
        if (!pending_.empty()) {
            pacer_.sent(pending_.size(), firstWrite_, now());
            pending_.clear();
            written_ = 0;
        }
        return true;
    }

    // Sends the next piece of the newest screen, when the terminal has room.
    void pump() {
        if (!flush() || !unsent_ || !last_ || !painter_ || gone_) return;
        const std::size_t budget = pacer_.budget(now());
        if (budget == 0) return;
        const bool request = pacer_.wantsRequest();
        const std::size_t room = budget == term::Pacer::kUnlimited ? term::CellEncoder::kNoBudget
                                                                   : budget - std::min(budget, sizeof kRequest - 1);
        out_.clear();
        // A painter may start threads (libchafa's pool); made with these
        // signals blocked, they leave them to this thread, whose waits wake.
        const sigset_t handled = handledSignals();
        sigset_t before;
        sigprocmask(SIG_BLOCK, &handled, &before);
        unsent_ = !painter_->paintSome(*last_, size_, room, out_, isPage(phase_));
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (out_.empty()) return;
        if (request) out_ += kRequest;
        pending_.swap(out_);
        written_ = 0;
        flush();
    }

    // The piece on its way and the answers still to come, so that none lands
    // in the shell; briefly, for a terminal that may take nothing.
    void finish() {
        const Time until = now() + kPatience;
        unsent_ = false;
        while (!gone_ && (!pending_.empty() || (pacer_.answers() && pacer_.awaiting()))) {
            const Time left = until - now();
            if (left <= Time{0}) break;
            flush();
            pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {pending_.empty() ? -1 : outFd, POLLOUT, 0}};
            ::poll(p, 2, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1);
            if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) break;
            KeyQueue dropped;
            readKeys(dropped);
        }
        pending_.clear();
        written_ = 0;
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
        // The rest of the piece on its way is dropped: all is drawn afresh on return.
        pending_.clear();
        written_ = 0;
        giveBack();
        // Continued already (SIGCONT is blocked here but stays pending): the
        // job was resumed before we got to stop, so stopping now would hang.
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGCONT)) {
            continued = 1;
            return;
        }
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
        continued = 1;
    }

    TermSize currentSize() const {
        TermSize s = querySize();
        if (s.cellWidth == 0 || s.cellHeight == 0) {
            s.cellWidth = cellWidth_;
            s.cellHeight = cellHeight_;
        }
        return s;
    }

    void redraw() {
        size_ = currentSize();
        if (painter_) painter_->invalidate();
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
        for (; answers_ < decoder_.replies(); ++answers_) {
            if (ignoreAnswers_ > 0)
                --ignoreAnswers_;
            else
                pacer_.answered(lastByte_);
        }
    }

    struct termios original_;
    std::unique_ptr<term::Painter> painter_;
    std::vector<std::string> notes_;
    int cellWidth_ = 0, cellHeight_ = 0;
    bool kitty_ = false;
    bool open_ = false;
    TermSize size_;
    const Framebuffer* last_ = nullptr;
    Phase phase_ = Phase::start;
    bool unsent_ = false;  // the terminal does not show *last_ in full yet
    std::string out_;
    std::string pending_;  // the piece on its way; written_ of it are out
    std::size_t written_ = 0;
    Time firstWrite_{0};
    bool gone_ = false;
    term::Pacer pacer_;
    long answers_ = 0;  // of the decoder's replies, those the pacer was told of
    int ignoreAnswers_ = 0;
    term::KeyDecoder decoder_;
    Time lastByte_{0};
    struct sigaction oldWinch_ {
    }, oldTstp_{}, oldCont_{};
};

// Asks the terminal what it can show; the terminal is already raw. `replies`
// gets every byte that came, replies or not.
term::ProbeResult probePictures(std::string& replies) {
    writeAll(term::kProbeQuery, std::strlen(term::kProbeQuery));
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto left = kProbeTimeout - (std::chrono::steady_clock::now() - start);
        if (left <= Time{0}) return term::readProbeReplies(replies);
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1) <=
            0)
            continue;
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) replies.append(buf, static_cast<std::size_t>(n));
        const term::ProbeResult r = term::readProbeReplies(replies);
        if (r.done) return r;
    }
}

bool canStartTerminal(const HostSettings& /*settings*/, const BackendSettings* /*own*/, std::string& why) {
    if (!::isatty(STDIN_FILENO)) {
        why = "standard input is not a terminal";
        return false;
    }
    if (!::isatty(STDOUT_FILENO)) {
        why = "standard output is not a terminal";
        return false;
    }
    const char* name = std::getenv("TERM");
    why = term::cannotDraw(name, term::lookUpTerm(name));
    if (!why.empty()) return false;
    const TermSize size = querySize();
    if (size.cols < kMinCols || size.rows < kMinRows) {
        why = "the terminal has " + std::to_string(size.cols) + "x" + std::to_string(size.rows) +
              " cells, fewer than " + std::to_string(kMinCols) + "x" + std::to_string(kMinRows);
        return false;
    }
    return true;
}

std::unique_ptr<Backend> openTerminal(const HostSettings& /*host*/, const BackendSettings* own, int /*width*/,
                                      int /*height*/, std::string& why) {
    const TerminalSettings& settings = static_cast<const TerminalOptions&>(*own).settings;
    struct termios modes;
    if (::tcgetattr(STDIN_FILENO, &modes) != 0) {
        why = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return nullptr;
    }

    const term::ColorDepth depth = term::colorDepthFor(std::getenv("COLORTERM"), std::getenv("TERM"));
    const term::Glyphs glyphs =
        term::glyphsFor(term::localeIsUtf8(), std::getenv("TERM"), term::lookUpTerm(std::getenv("TERM")));
    auto t = std::make_unique<TerminalBackend>(modes);
    t->open();
    // The probe needs the terminal raw already, and its replies unechoed.
    term::ProbeResult probe;
    const bool probed =
        term::needsProbe(settings.termGraphics, term::insideMultiplexer(std::getenv("TMUX"), std::getenv("TERM")));
    if (probed) {
        std::string replies;
        probe = probePictures(replies);
        t->afterProbe(replies);
        t->useCellSize(probe.cellWidth, probe.cellHeight);
    }
    std::string note;
    const term::PictureMode mode = term::choosePictureMode(settings.termGraphics, probed ? &probe : nullptr, note);
    if (!note.empty()) t->note(note);
    std::unique_ptr<term::Painter> painter;
    switch (mode) {
        case term::PictureMode::sixel:
            painter = term::makeSixelPainter(depth, probe.sixelLimits);
            break;
        case term::PictureMode::kitty:
            painter = term::makeKittyPainter(depth);
            break;
        case term::PictureMode::symbols:
            painter = term::makeSymbolPainter(depth, glyphs);
            break;
        case term::PictureMode::braille:
            painter = term::makeBraillePainter(depth, glyphs);
            break;
    }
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
