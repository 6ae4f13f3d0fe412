// A terminal on a slow link: the program on a pseudo-terminal of our own that
// answers the start-up probe only after the probe has stopped waiting. The
// late replies must not be taken for keys (a dozen of them would run the
// program through all its pages).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/child.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class PtyProgram {
public:
    PtyProgram() {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 24;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            ::unsetenv("TMUX");
            ::unsetenv("COLORTERM");
            ::setenv("TERM", "xterm-256color", 1);
            const std::string program = demo3d::testing::programPath();
            ::execl(program.c_str(), program.c_str(), "--backend", "terminal", "--seed", "4660",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~PtyProgram() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    bool started() const { return pid_ > 0; }

    // Reads what the program writes for `time`, or until `text` has come.
    bool read(std::chrono::milliseconds time, const std::string& text = "") {
        const auto end = Clock::now() + time;
        while (Clock::now() < end) {
            if (!text.empty() && out_.find(text) != std::string::npos) return true;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            out_.append(buf, static_cast<std::size_t>(n));
        }
        return !text.empty() && out_.find(text) != std::string::npos;
    }
    void write(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Still running, or the status it ended with.
    std::optional<int> status() {
        int st = 0;
        if (exited_ || ::waitpid(pid_, &st, WNOHANG) != pid_) return exited_ ? status_ : std::nullopt;
        exited_ = true;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return status_;
    }
    std::optional<int> waitExit(std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            if (auto s = status()) return s;
            read(20ms);
        }
        return status();
    }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    std::optional<int> status_;
    std::string out_;
};

TEST(SlowTerminal, LateProbeRepliesAreNoKeys) {
    PtyProgram p;
    ASSERT_TRUE(p.started());
    // The probe ends with the device attributes request; answer well after it gave up.
    ASSERT_TRUE(p.read(10s, "\x1b[c"));
    ASSERT_TRUE(p.read(10s, "Press any key to begin"));
    p.write("\x1b_Gi=31;EINVAL:not here\x1b\\\x1b[?62;22c");
    p.read(1500ms);
    EXPECT_EQ(p.status(), std::nullopt) << "the replies ended the run";
    // Three real keys still take it through its pages.
    p.write("a");
    p.read(500ms);
    p.write("b");
    EXPECT_TRUE(p.read(5s, "MARKETING ANNOUNCEMENT"));
    p.write("c");
    EXPECT_EQ(p.waitExit(5s), 0);
}

}  // namespace
