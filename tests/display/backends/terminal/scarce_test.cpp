// The sixel mode where memory runs out: on a pseudo-terminal far larger than
// any screen, with too little address space for its picture, the program
// gives the terminal back first and then says why, and ends with status 5
// rather than dying of a signal with its message in the alternate screen.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/child.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(ScarceMemory, SixelGivesTheTerminalBackThenSaysWhy) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    winsize size{};
    size.ws_col = 1500;
    size.ws_row = 1000;
    size.ws_xpixel = 15000;  // cells of 10x20 pixels: a picture of about 200 MB
    size.ws_ypixel = 20000;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit limit{150u << 20, 150u << 20};
        ::setrlimit(RLIMIT_AS, &limit);
        ::unsetenv("TMUX");
        ::setenv("TERM", "xterm-256color", 1);
        const std::string program = demo3d::testing::programPath();
        ::execl(program.c_str(), program.c_str(), "--backend", "terminal", "--seed", "4660", "--term-graphics", "sixel",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string out;
    int status = -1;
    const auto end = Clock::now() + 30s;
    while (Clock::now() < end) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) out.append(buf, static_cast<std::size_t>(n));
        }
        int st = 0;
        if (::waitpid(pid, &st, WNOHANG) == pid) {
            status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            break;
        }
    }
    if (status < 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // What came after it exited.
    for (pollfd p{master, POLLIN, 0}; ::poll(&p, 1, 50) > 0;) {
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(master);
    ASSERT_EQ(status, 5) << "it did not end as out of memory";
    const std::size_t leave = out.rfind("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos) << "the alternate screen was never left";
    EXPECT_NE(out.find("demo3d: ", leave), std::string::npos) << "no message after the terminal was given back";
    EXPECT_EQ(out.find("demo3d: "), out.find("demo3d: ", leave)) << "a message inside the alternate screen";
}

}  // namespace
