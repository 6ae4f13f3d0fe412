/*
 * Runs a program on a pseudo-terminal and plays the terminal at the other end, with a small screen
 * emulator fed by the bytes it reads. The constructor forks the child; after that nothing moves
 * unless a caller keeps calling run(), which delivers due answers, reads as much as the line rate
 * permits and tests the caller's condition. Each chunk read is logged, then fed byte by byte
 * through a state machine that updates the cells and may produce replies, and these are typed back
 * at once or queued until their delay has passed. Exit is tracked separately from hang-up, since
 * output can still be queued after the process has ended.
 */
#include "tests/support/slowterminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "tests/support/child.h"

extern char** environ;

namespace demo3d::testing {

namespace {

// The length follows from the size of the code point, with six bits in each continuation byte:
// U+2500 becomes E2 94 80.
void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The DEC special graphics set, 0x5F to 0x7E, as Unicode.
char32_t decLine(unsigned char c) {
    // Indexed by the byte less 0x5F, so the order matters: 'q' (0x71) is entry 18, the horizontal
    // line U+2500.
    static constexpr char32_t kSet[32] = {
        U'\u00A0', U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0',
        U'\u00B1', U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C',
        U'\u23BA', U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534',
        U'\u252C', U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7',
    };
    return c >= 0x5F && c <= 0x7E ? kSet[c - 0x5F] : c;
}

}  // namespace

// alt_ is copied from main_, which works because main_ is declared before it in the class.
ScreenModel::ScreenModel(int cols, int rows)
    : cols_(cols), rows_(rows), main_(static_cast<std::size_t>(cols) * rows, U' '), alt_(main_) {}

// No bounds check: col and row must lie within the screen. Reads whichever of the two screens is
// showing.
char32_t ScreenModel::at(int col, int row) const { return cells()[static_cast<std::size_t>(row) * cols_ + col]; }

std::string ScreenModel::row(int r) const {
    std::string s;
    for (int c = 0; c < cols_; ++c) appendUtf8(at(c, r), s);
    return s;
}

std::string ScreenModel::text() const {
    std::string s;
    for (int r = 0; r < rows_; ++r) s += row(r) + "\n";
    return s;
}

bool ScreenModel::anyIn(char32_t first, char32_t last) const {
    return std::any_of(cells().begin(), cells().end(), [&](char32_t c) { return c >= first && c <= last; });
}

// Finds field i by skipping i semicolons, then reads its digits. An empty or absent field gives
// `otherwise`, but a written 0 stays 0: for "12;;7", param(1, 1) is 1 and param(2, 1) is 7, while
// "0" gives 0.
int ScreenModel::param(std::size_t i, int otherwise) const {
    std::size_t at = 0;
    for (std::size_t k = 0; k < i; ++k) {
        at = params_.find(';', at);
        if (at == std::string::npos) return otherwise;
        ++at;
    }
    int n = 0;
    bool any = false;
    for (; at < params_.size() && params_[at] >= '0' && params_[at] <= '9'; ++at) {
        n = n * 10 + (params_[at] - '0');
        any = true;
    }
    return any ? n : otherwise;
}

// Wrapping is deferred: a character in the last column leaves the cursor there and sets
// pendingWrap_, and the next character makes the move. On 80 columns the 80th character therefore
// stays on its row and the 81st starts the next. With autowrap off, further characters overwrite
// the last column. The bottom row does not scroll, so a wrap there returns to the start of the
// same row.
void ScreenModel::put(char32_t c) {
    if (pendingWrap_ && autowrap_) {
        x_ = 0;
        y_ = std::min(y_ + 1, rows_ - 1);
    }
    pendingWrap_ = false;
    cells()[static_cast<std::size_t>(y_) * cols_ + x_] = c;
    if (x_ < cols_ - 1)
        ++x_;
    else
        pendingWrap_ = true;
}

void ScreenModel::control(unsigned char b) {
    switch (b) {
        case '\r':
            x_ = 0;
            break;
        case '\n':
            y_ = std::min(y_ + 1, rows_ - 1);
            break;
        case '\b':
            x_ = std::max(x_ - 1, 0);
            break;
        case 0x0E:
            shifted_ = true;
            break;
        case 0x0F:
            shifted_ = false;
            break;
        default:
            break;
    }
    // Any control byte, even an ignored one, cancels a wrap that was due.
    pendingWrap_ = false;
}

void ScreenModel::escape(unsigned char b) {
    // Ground is the default outcome; the cases that open a longer sequence set their own state and
    // return early, which also keeps a pending wrap.
    state_ = State::ground;
    switch (b) {
        case '[':
            state_ = State::csi;
            params_.clear();
            return;
        case '(':
        case ')':
            state_ = State::designate;
            designating_ = static_cast<char>(b);
            return;
        case '_':
        case 'P':
        case ']':
        case '^':
        case 'X':
            // All these openers share one state because their contents are dropped, whatever they
            // carry.
            state_ = State::string;
            return;
        case 'D':
            y_ = std::min(y_ + 1, rows_ - 1);
            break;
        case 'M':
            y_ = std::max(y_ - 1, 0);
            break;
        case 'E':
            x_ = 0;
            y_ = std::min(y_ + 1, rows_ - 1);
            break;
        default:
            break;
    }
    pendingWrap_ = false;
}

void ScreenModel::csi(unsigned char final, std::string& replies) {
    state_ = State::ground;
    const bool priv = !params_.empty() && (params_[0] == '?' || params_[0] == '>' || params_[0] == '=');
    if (priv && params_[0] == '?' && (final == 'h' || final == 'l')) {
        const std::string_view p(params_.data() + 1, params_.size() - 1);
        const bool on = final == 'h';
        // Each of the modes a ';' list may hold.
        std::size_t at = 0;
        // find() gives npos after the last mode, which min() turns into the end of the list; `at`
        // then lands past the end and stops the loop. For "1049;25" the modes are cut at 0 to 4
        // and 5 to 7, and `at` ends as 8.
        while (at <= p.size()) {
            const std::size_t end = std::min(p.find(';', at), p.size());
            const std::string_view mode = p.substr(at, end - at);
            if (mode == "1049" || mode == "47" || mode == "1047") {
                // Cleared only on the way in, so a repeated request while already in the alternate
                // screen keeps what is drawn. The cursor position is shared by both screens.
                if (on && !alternate_) std::fill(alt_.begin(), alt_.end(), U' ');
                alternate_ = on;
            } else if (mode == "25") {
                cursorShown_ = on;
            } else if (mode == "7") {
                autowrap_ = on;
            }
            at = end + 1;
        }
        return;
    }
    if (priv) return;  // queries of graphics and other modes: not ours to answer
    pendingWrap_ = false;
    // For movements a missing count and a count of 0 both mean 1.
    const int n = std::max(param(0, 1), 1);
    switch (final) {
        case 'H':
        case 'f':
            // Parameters are one-based and the cells zero-based; positions past the edge stop at
            // it, so "5;200" on 80 columns gives row 4, column 79.
            y_ = std::clamp(param(0, 1), 1, rows_) - 1;
            x_ = std::clamp(param(1, 1), 1, cols_) - 1;
            break;
        case 'A':
            y_ = std::max(y_ - n, 0);
            break;
        case 'B':
            y_ = std::min(y_ + n, rows_ - 1);
            break;
        case 'C':
            x_ = std::min(x_ + n, cols_ - 1);
            break;
        case 'D':
            x_ = std::max(x_ - n, 0);
            break;
        case 'G':
            x_ = std::clamp(n, 1, cols_) - 1;
            break;
        case 'd':
            y_ = std::clamp(n, 1, rows_) - 1;
            break;
        case 'J':
            if (param(0, 0) == 2 || param(0, 0) == 3) std::fill(cells().begin(), cells().end(), U' ');
            break;
        case 'c':
            if (answers && param(0, 0) == 0) replies += "\x1b[?62;22c";
            break;
        case 'n':
            if (!answers) break;
            if (param(0, 0) == 5) replies += "\x1b[0n";
            // The position report is one-based again, row first.
            if (param(0, 0) == 6) replies += "\x1b[" + std::to_string(y_ + 1) + ";" + std::to_string(x_ + 1) + "R";
            break;
        default:
            break;
    }
}

// All parsing state lives in members, so a sequence or a UTF-8 character may be split between two
// calls at any byte.
void ScreenModel::feed(std::string_view bytes, std::string& replies) {
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        switch (state_) {
            case State::ground:
                if (utf8Need_ > 0) {
                    if ((b & 0xC0) == 0x80) {
                        utf8_ = (utf8_ << 6) | (b & 0x3F);
                        if (--utf8Need_ == 0) put(utf8_);
                        continue;
                    }
                    // The character broke off early: it shows as one replacement character, and
                    // the current byte is then handled afresh below, so an escape that cuts it
                    // short still takes effect.
                    utf8Need_ = 0;
                    put(U'\uFFFD');
                }
                if (b == 0x1b) {
                    state_ = State::escape;
                } else if (b < 0x20 || b == 0x7F) {
                    control(b);
                } else if (b < 0x80) {
                    const bool lines = shifted_ ? g1Lines_ : g0Lines_;
                    if (lines && b >= 0x5F && b <= 0x7E) {
                        put(decLine(b));
                    } else {
                        put(b);
                    }
                } else if (b >= 0xC2 && b <= 0xF4) {
                    // The shift leaves the payload bits of the lead byte. For E2 94 80 two more
                    // bytes are needed and the mask is 0x0F, giving 2; the continuation bytes then
                    // build 0x94 and 0x2500.
                    utf8Need_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
                    utf8_ = b & (0x3F >> utf8Need_);
                } else {
                    put(U'\uFFFD');
                }
                break;
            case State::escape:
                escape(b);
                break;
            case State::designate:
                (designating_ == '(' ? g0Lines_ : g1Lines_) = b == '0';
                state_ = State::ground;
                break;
            case State::csi:
                // Bytes 0x40 to 0x7E end the sequence and 0x20 to 0x3F are collected. Anything
                // else abandons it, though an ESC starts a new one.
                if (b >= 0x40 && b <= 0x7E)
                    csi(b, replies);
                else if (b >= 0x20 && b <= 0x3F)
                    params_ += static_cast<char>(b);
                else
                    state_ = b == 0x1b ? State::escape : State::ground;
                break;
            case State::string:
                // A string ends at BEL or at ESC followed by a backslash; ESC followed by another
                // byte goes back to skipping.
                if (b == 0x1b)
                    state_ = State::stringEscape;
                else if (b == 0x07)
                    state_ = State::ground;
                break;
            case State::stringEscape:
                state_ = b == '\\' ? State::ground : State::string;
                break;
        }
    }
}

SlowTerminal::SlowTerminal(const std::vector<std::string>& args, const Setup& setup)
    : screen_(setup.cols, setup.rows), rate_(setup.bytesPerSecond), answerDelay_(setup.answerDelay) {
    screen_.answers = setup.answers;
    std::vector<std::string> argv = {setup.program.empty() ? programPath() : setup.program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env;
    const std::vector<std::string> defaults = {"TERM=xterm-256color", "LANG=C.UTF-8"};
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    // Tells which inherited variables to leave out: those the setup names, with or without a
    // value, and a fixed group that would otherwise let the tester's own session influence the
    // program.
    auto given = [&](const std::string& entry) {
        const std::string name = nameOf(entry);
        for (const std::string& e : setup.env)
            if (nameOf(e) == name) return true;
        return name == "TMUX" || name == "COLORTERM" || name == "DISPLAY" || name == "WAYLAND_DISPLAY" ||
               name.starts_with("LC_");
    };
    for (char** e = environ; *e; ++e)
        if (!given(*e)) env.emplace_back(*e);
    for (const std::string& d : defaults)
        if (!given(d)) env.push_back(d);
    // An entry without '=' is not added here, and given() has already kept out the inherited one,
    // so the variable ends up unset.
    for (const std::string& e : setup.env)
        if (e.find('=') != std::string::npos) env.push_back(e);
    // execve needs null-terminated pointer arrays. These point into the strings of argv and env,
    // which must not change or grow from here on.
    std::vector<char*> a, e;
    for (std::string& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (std::string& s : env) e.push_back(s.data());
    e.push_back(nullptr);

    winsize size{};
    size.ws_col = static_cast<unsigned short>(setup.cols);
    size.ws_row = static_cast<unsigned short>(setup.rows);
    // Taken before the fork so that the child can compare it with its parent. Had the parent died
    // before the child asked for its death signal, that signal would never come; the changed
    // parent id reveals this and the child exits.
    const pid_t parent = ::getpid();
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        if (!setup.dir.empty() && ::chdir(setup.dir.c_str()) != 0) ::_exit(127);
        // Ignored signals and the signal mask survive an exec, so both are reset; otherwise the
        // program would inherit the test runner's settings.
        for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(a[0], a.data(), e.data());
        ::_exit(127);
    }
    // Non-blocking, because takeSome() and type() rely on EAGAIN to learn that there is nothing to
    // read or no room to write.
    if (master_ >= 0) ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    last_ = std::chrono::steady_clock::now();
}

SlowTerminal::~SlowTerminal() {
    // A set status_ means the child has been reaped and its pid may belong to another process, so
    // it is not killed again.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
}

void SlowTerminal::takeSome(std::size_t most) {
    char buf[4096];
    while (most > 0 && !hungUp_) {
        const ssize_t n = ::read(master_, buf, std::min(most, sizeof buf));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        if (n <= 0) {
            hungUp_ = true;  // the program and everything it started have closed the terminal
            return;
        }
        const std::string_view got(buf, static_cast<std::size_t>(n));
        // Logged before it is interpreted, so taken() also holds the bytes that the screen model
        // skips.
        taken_.append(got);
        std::string replies;
        screen_.feed(got, replies);
        if (!replies.empty()) {
            if (answerDelay_.count() == 0)
                type(replies);
            else
                answersOnTheWay_.emplace_back(std::chrono::steady_clock::now() + answerDelay_, replies);
        }
        most -= static_cast<std::size_t>(n);
        // Charges the line for what was really read, which may be less than was allowed. With no
        // rate set, the balance is never consulted.
        allowance_ -= static_cast<double>(n);
    }
}

void SlowTerminal::deliverAnswers() {
    const auto now = std::chrono::steady_clock::now();
    // Every answer waits equally long, so the queue is in order of time and checking the front is
    // enough.
    while (!answersOnTheWay_.empty() && answersOnTheWay_.front().first <= now) {
        type(answersOnTheWay_.front().second);
        answersOnTheWay_.pop_front();
    }
}

bool SlowTerminal::run(std::chrono::milliseconds time, const std::function<bool()>& done) {
    using Clock = std::chrono::steady_clock;
    // `done` is tested before the deadline, so even a time of 0 reports a condition that already
    // holds, but reads nothing.
    const auto end = Clock::now() + time;
    for (;;) {
        if (done && done()) return true;
        deliverAnswers();
        const auto now = Clock::now();
        if (now >= end) return false;
        if (!paused_ && !hungUp_) {
            if (rate_ > 0) {
                // Earns bytes for the time since the last round, capped at a twentieth of a
                // second's worth: 480 at 9600 bytes a second. Without the cap, a long gap between
                // calls would be followed by a burst. Fractions carry over to later rounds.
                allowance_ = std::min(allowance_ + std::chrono::duration<double>(now - last_).count() * rate_,
                                      static_cast<double>(rate_) / 20);
                if (allowance_ >= 1) takeSome(static_cast<std::size_t>(allowance_));
            } else {
                takeSome(1 << 20);
            }
        }
        // Moved on even while paused, so that a pause earns no allowance.
        last_ = now;
        if (done && done()) return true;
        // An unlimited line sleeps until output arrives, more briefly when an answer is due. A
        // limited or paused one just naps, since poll would return at once for bytes it may not
        // take yet.
        if (!paused_ && !hungUp_ && rate_ == 0) {
            pollfd p{master_, POLLIN, 0};
            ::poll(&p, 1, answersOnTheWay_.empty() ? 5 : 1);
        } else {
            ::usleep(2000);
        }
    }
}

// Writes may be partial, so it loops until all bytes are in, waiting a millisecond whenever the
// terminal's input queue is full. Any other error drops the rest.
void SlowTerminal::type(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            ::usleep(1000);
            continue;
        }
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void SlowTerminal::signal(int sig) {
    // Goes to the started process alone, not its group, and not once its status has been
    // collected.
    if (pid_ > 0 && !status_) ::kill(pid_, sig);
}

std::optional<int> SlowTerminal::status() {
    // A child can be reaped only once, so the first result is kept and returned from then on.
    if (status_ || pid_ <= 0) return status_;
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) == pid_) {
        // An exit with 3 gives 3; a death by SIGKILL gives 128 + 9 = 137, with 9 kept in diedOf_.
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        diedOf_ = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    }
    return status_;
}

std::optional<int> SlowTerminal::waitExit(std::chrono::milliseconds limit) {
    // The exit alone is not enough, as output may still be queued until the hang-up is seen. A
    // paused line never reads and so cannot see it, hence the exception. At the limit the result
    // is empty if the program still runs, but an exit status is returned even if the terminal is
    // still held open.
    run(limit, [&] { return status().has_value() && (hungUp_ || paused_); });
    return status();
}

}  // namespace demo3d::testing
