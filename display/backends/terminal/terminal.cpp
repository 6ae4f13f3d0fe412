// The terminal backend: the newest screen sent in pieces the terminal can
// take, waits on stdin that wake for signals, and the keys read.
#include "display/backends/terminal/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/backends/terminal/choosepainter.h"
#include "display/backends/terminal/input.h"
#include "display/backends/terminal/ownership.h"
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

// Device attributes: answered once the terminal has taken all before it.
constexpr char kRequest[] = "\x1b[c";
// How long a terminal that takes nothing is waited for on the way out.
constexpr Time kPatience = std::chrono::milliseconds(200);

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

class TerminalBackend : public Backend {
public:
    explicit TerminalBackend(const struct termios& modes) : ownership_(modes) {}
    ~TerminalBackend() override { close(); }

    // Takes the terminal: raw modes, the alternate screen, the handlers.
    void open() {
        ownership_.take();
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

    void usePainter(std::unique_ptr<term::Painter> painter) { painter_ = std::move(painter); }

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
        const sigset_t handled = term::handledSignals();
        sigset_t waitMask;
        sigprocmask(SIG_BLOCK, &handled, &waitMask);
        handleSignals();
        // Told to end: what was typed is left to be discarded with the terminal given back.
        while (process::stopSignal() == 0 && !(untilKey && !keys.empty())) {
            pump();
            const Time t = now();
            if (t >= deadline) break;
            Time until = deadline;
            if (decoder_.pending()) until = std::min(until, lastByte_ + kEscapeTimeout);
            if (unsent_) until = std::min(until, pacer_.nextChange(t));
            pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {pending_.empty() ? -1 : term::outputFd(), POLLOUT, 0}};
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
        if (painter_) {
            std::string bye;
            painter_->leave(bye);
            term::writeAll(bye.data(), bye.size());
        }
        ownership_.release();
        for (const std::string& line : notes_) std::fprintf(stderr, "demo3d: %s\n", line.c_str());
        notes_.clear();
        last_ = nullptr;
    }

private:
    // Writes what it can of the piece on its way; true once it is all out.
    bool flush() {
        while (written_ < pending_.size()) {
            const ssize_t k = ::write(term::outputFd(), pending_.data() + written_, pending_.size() - written_);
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

    // Sends the next pieces of the newest screen, as many as the terminal
    // has room for: over a far link several are on their way at once.
    void pump() {
        while (flush() && unsent_ && last_ && painter_ && !gone_) {
            const std::size_t budget = pacer_.budget(now());
            if (budget == 0) return;
            const bool request = pacer_.wantsRequest();
            const std::size_t room = budget == term::Pacer::kUnlimited ? term::CellEncoder::kNoBudget
                                                                       : budget - std::min(budget, sizeof kRequest - 1);
            out_.clear();
            unsent_ = !painter_->paintSome(*last_, size_, room, out_, isPage(phase_));
            if (!painter_->textsFit()) {
                textsDoNotFit();
                continue;
            }
            if (out_.empty()) return;
            if (request) out_ += kRequest;
            pending_.swap(out_);
            written_ = 0;
        }
    }

    // The pictures have no room for a page's texts (a terminal that takes
    // only small ones): braille, whose texts fit wherever the terminal does.
    void textsDoNotFit() {
        std::string bye, unused;
        painter_->leave(bye);
        term::writeAll(bye.data(), bye.size());
        painter_ = term::choosePainter("braille", nullptr, unused);
        unsent_ = true;
        note("the pictures the terminal takes have no room for the pages' texts, so it was drawn with braille instead");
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
            pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {pending_.empty() ? -1 : term::outputFd(), POLLOUT, 0}};
            ::poll(p, 2, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1);
            if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) break;
            KeyQueue dropped;
            readKeys(dropped);
        }
        pending_.clear();
        written_ = 0;
    }

    // Runs with the handled signals blocked.
    void handleSignals() {
        const term::SignalsSeen seen = term::takeSignals();
        bool again = seen.continued;
        if (seen.suspend) {
            // The rest of the piece on its way is dropped: all is drawn afresh on return.
            pending_.clear();
            written_ = 0;
            ownership_.suspend();
            again = true;
        }
        if (again) {
            ownership_.enter();  // the shell may have set its own modes while we were stopped
            redraw();
        }
        if (seen.resized) redraw();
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

    term::Ownership ownership_;
    std::unique_ptr<term::Painter> painter_;
    std::vector<std::string> notes_;
    int cellWidth_ = 0, cellHeight_ = 0;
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
};

// Asks the terminal what it can show; the terminal is already raw. `replies`
// gets every byte that came, replies or not.
term::ProbeResult probePictures(std::string& replies) {
    term::writeAll(term::kProbeQuery, std::strlen(term::kProbeQuery));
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
    t->usePainter(term::choosePainter(settings.termGraphics, probed ? &probe : nullptr, note));
    if (!note.empty()) t->note(note);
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
