// The child that starts SDL's video first.
#include "display/backends/window/probe.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "process/signals.h"

namespace demo3d::display {

namespace {

[[noreturn]] void child(int report) {
    // A Ctrl-C for the program ends its child at once, however stuck.
    const sigset_t stops = process::stopSignals();
    for (int sig = 1; sig < NSIG; ++sig)
        if (sigismember(&stops, sig) == 1) signal(sig, SIG_DFL);
    // What SDL and the libraries under it say goes to the real start.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    std::string why;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
    } else if (SDL_Window* w = SDL_CreateWindow("demo3d", 0, 0, 64, 64, SDL_WINDOW_HIDDEN)) {
        SDL_DestroyWindow(w);
    } else {
        why = SDL_GetError();
    }
    if (why.empty()) _exit(0);
    [[maybe_unused]] const ssize_t n = write(report, why.data(), why.size());
    // No SDL_Quit, no destructors: the program's state is the parent's.
    _exit(1);
}

}  // namespace

bool videoStartsInChild(std::string& why) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return true;  // no way to ask: start as before
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return true;
    }
    if (pid == 0) {
        close(fds[0]);
        child(fds[1]);
    }
    close(fds[1]);
    std::string said;
    pollfd p{fds[0], POLLIN, 0};
    for (;;) {
        if (const int sig = process::stopSignal()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(fds[0]);
            why = "stopped by signal " + std::to_string(sig);
            return false;
        }
        // The child's end closes when it is gone, however it went.
        if (poll(&p, 1, 20) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            said.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        why = std::string("SDL's video died of signal ") + std::to_string(WTERMSIG(status)) + " (" +
              strsignal(WTERMSIG(status)) + ") while it started";
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        why = "no display: " + (said.empty() ? std::string("SDL's video did not start") : said);
        return false;
    }
    return true;
}

}  // namespace demo3d::display
