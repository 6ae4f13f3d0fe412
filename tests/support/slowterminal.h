// A terminal at the far end of a slow line or a far link: runs a program on a
// pseudo-terminal of its own, takes what the program writes at a fixed number
// of bytes a second (or not at all, while paused), answers device attributes
// requests when it comes to them as a terminal does (at once, or as late as
// the way there and back over a far link makes them), and keeps the screen
// that the bytes taken so far draw.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace demo3d::testing {

// What the bytes draw: characters only (colours are not kept), in the
// alternate screen or the normal one. Enough of a VT100 and xterm for what
// the terminal backend sends; what it does not know it skips.
class ScreenModel {
public:
    ScreenModel(int cols, int rows);

    // Takes `bytes`; what a terminal would answer is appended to `replies`.
    void feed(std::string_view bytes, std::string& replies);

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    char32_t at(int col, int row) const;
    // Row `row` as UTF-8, trailing blanks kept.
    std::string row(int row) const;
    // Every row, each ended by a newline.
    std::string text() const;
    bool shows(std::string_view text) const { return this->text().find(text) != std::string::npos; }
    // Whether any cell holds a character in [first, last].
    bool anyIn(char32_t first, char32_t last) const;

    bool alternate() const { return alternate_; }
    bool cursorShown() const { return cursorShown_; }

    // Replies to device attributes requests, or stays silent.
    bool answers = true;

private:
    enum class State { ground, escape, csi, designate, string, stringEscape };
    void put(char32_t c);
    void control(unsigned char b);
    void escape(unsigned char b);
    void csi(unsigned char final, std::string& replies);
    std::vector<char32_t>& cells() { return alternate_ ? alt_ : main_; }
    const std::vector<char32_t>& cells() const { return alternate_ ? alt_ : main_; }
    int param(std::size_t i, int otherwise) const;

    int cols_, rows_;
    std::vector<char32_t> main_, alt_;
    int x_ = 0, y_ = 0;
    bool alternate_ = false, cursorShown_ = true, autowrap_ = true, pendingWrap_ = false;
    // G1 holds the line-drawing set, as on the Linux console and in tmux's
    // captures (which shift to it for line characters).
    bool g0Lines_ = false, g1Lines_ = true, shifted_ = false;
    State state_ = State::ground;
    std::string params_;
    char designating_ = 0;
    char32_t utf8_ = 0;
    int utf8Need_ = 0;
};

class SlowTerminal {
public:
    struct Setup {
        int cols = 80, rows = 24;
        // Bytes taken a second; 0 takes them as fast as they come.
        long bytesPerSecond = 0;
        bool answers = true;
        // How long after the terminal takes a request its answer reaches the
        // program: a far link's round trip.
        std::chrono::milliseconds answerDelay{0};
        // NAME=value set in the program's environment, or NAME alone unset
        // (TERM is xterm-256color and LANG C.UTF-8 unless given; TMUX,
        // COLORTERM, DISPLAY and the other LC_ variables are unset).
        std::vector<std::string> env;
        std::string dir;      // working directory; "" the test's
        std::string program;  // "" this build's demo3d
    };

    SlowTerminal(const std::vector<std::string>& args, const Setup& setup);
    ~SlowTerminal();  // kills the program if it still runs
    SlowTerminal(const SlowTerminal&) = delete;
    SlowTerminal& operator=(const SlowTerminal&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Goes on taking bytes for `time`, or until `done` holds (checked after
    // each read); whether `done` held.
    bool run(std::chrono::milliseconds time, const std::function<bool()>& done = {});
    bool runUntilShown(std::string_view text, std::chrono::milliseconds limit) {
        return run(limit, [&] { return screen_.shows(text); });
    }
    // Keys, as the terminal would send them.
    void type(std::string_view bytes);
    // A paused line takes nothing: the program's bytes stay queued.
    void pause(bool paused) { paused_ = paused; }
    void signal(int sig);
    // The exit status (128 + the signal for a signal death), once it has ended.
    std::optional<int> status();
    // Runs the line until the program has ended and everything it wrote is taken.
    std::optional<int> waitExit(std::chrono::milliseconds limit);
    // Once it has ended: the signal it died of, as a parent sees it (0 for an exit).
    int diedOf() const { return diedOf_; }

    const ScreenModel& screen() const { return screen_; }
    // Every byte taken so far.
    const std::string& taken() const { return taken_; }

private:
    void takeSome(std::size_t most);
    // Answers whose time has come, typed.
    void deliverAnswers();

    ScreenModel screen_;
    long rate_;
    std::chrono::milliseconds answerDelay_;
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> answersOnTheWay_;
    int master_ = -1;
    pid_t pid_ = -1;
    bool paused_ = false;
    bool hungUp_ = false;
    std::optional<int> status_;
    int diedOf_ = 0;
    std::string taken_;
    double allowance_ = 0;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace demo3d::testing
