// Xvfb, xdotool and import, as a person at a desktop would use them.
#include "tests/support/xshot.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/child.h"
#include "tests/support/files.h"

namespace demo3d::testing {

using namespace std::chrono_literals;

namespace {

// How long a server may take to start on a loaded machine.
constexpr auto kStartLimit = 60s;

// On success the caller owns `fd` and must close it; on failure nothing is left open.
bool connectUnix(const std::string& path, int& fd) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name must fit with its closing zero byte, so a path as long as the array is already too
    // long.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    ::close(fd);
    fd = -1;
    return false;
}

}  // namespace

bool socketAccepts(const std::string& path) {
    int fd = -1;
    if (!connectUnix(path, fd)) return false;
    ::close(fd);
    return true;
}

// Connecting alone proves little, as the kernel accepts into the queue of a server that is not
// serving yet; so this goes through the protocol's first exchange and waits up to 10 s for the
// reply. Only local names such as ":1" or ":1.0" are taken.
bool xServerAnswers(const std::string& display) {
    if (display.size() < 2 || display[0] != ':') return false;
    // For ":1.0" the dot is at 2, so one character is kept: "1". Without a dot the length is huge
    // and substr takes all the rest.
    const std::string number = display.substr(1, display.find('.') - 1);
    int fd = -1;
    if (!connectUnix("/tmp/.X11-unix/X" + number, fd)) return false;
    // The set-up request: little-endian, protocol 11.0, no authorisation.
    const unsigned char request[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bool ok = ::write(fd, request, sizeof request) == static_cast<ssize_t>(sizeof request);
    pollfd p{fd, POLLIN, 0};
    unsigned char answer = 0;
    // The first byte of the answer: 1 is success (0 failed, 2 more authentication).
    ok = ok && ::poll(&p, 1, 10000) == 1 && ::read(fd, &answer, 1) == 1 && answer == 1;
    ::close(fd);
    return ok;
}

// display_ is set only in the last step, once the server has named its display and answered a
// client. Without shared memory the arguments end in "-extension MIT-SHM"; with it, `noShm` is
// null and ends the list for execlp right there, so "MIT-SHM" is never passed.
Xvfb::Xvfb(int width, int height, int depth, bool sharedMemory) {
    if (!installed("Xvfb")) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(fds[0]);
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0), ::dup2(devnull, 1), ::dup2(devnull, 2);
        ::setpgid(0, 0);
        // The pipe was made without close-on-exec, so its write end is still open under this
        // number when Xvfb runs.
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
        // -displayfd: the server takes a free display and says which, once it takes clients.
        const char* noShm = sharedMemory ? nullptr : "-extension";
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 "-noreset", noShm, "MIT-SHM", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ < 0) {
        ::close(fds[0]);
        return;
    }
    // The number and its newline, however the writes come.
    std::string number;
    bool whole = false;
    pollfd p{fds[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + kStartLimit;
    while (!whole && std::chrono::steady_clock::now() < end) {
        // Waits in steps of 100 ms so that the deadline is looked at even if the server says
        // nothing.
        if (::poll(&p, 1, 100) < 0 && errno != EINTR) break;
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        char c;
        // The parent has closed its write end, so a server that dies early shows as end of file:
        // read gives 0 and the loop ends with `whole` still false.
        if (::read(fds[0], &c, 1) != 1) break;
        if (c == '\n') {
            whole = true;
        } else {
            number += c;
        }
    }
    ::close(fds[0]);
    if (!whole || number.empty()) return;
    // Said, and then asked: a server that answers the set-up is one a client gets into.
    const std::string display = ":" + number;
    if (waitUntil([&] { return xServerAnswers(display); }, kStartLimit)) display_ = display;
}

// A stopped process acts on SIGTERM only when it is continued, hence SIGCONT after it. The server
// gets 250 turns of 20 ms, about 5 s, before SIGKILL, and is reaped either way. The check on pid_
// matters: kill with 0 or -1 would signal the test's own group or every process it may reach.
Xvfb::~Xvfb() {
    if (pid_ <= 0) return;
    // A test may have stopped it, or killed it already.
    ::kill(pid_, SIGTERM);
    ::kill(pid_, SIGCONT);
    for (int i = 0; i < 250; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        ::usleep(20000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

namespace {

// `status` becomes -1 when the program has not exited after 20 s.
std::string run(const std::string& display, const std::vector<std::string>& args, int* status = nullptr) {
    ChildSetup setup;
    setup.env = {"DISPLAY=" + display};
    Child child(args, setup);
    const auto st = child.waitExit(20s);
    if (status) *status = st.value_or(-1);
    return child.out();
}

// The processes whose parent is `pid`.
std::vector<pid_t> children(pid_t pid) {
    // Linux lists here the children of the process's main thread; if the process has gone, the
    // file does not open and the list is empty.
    std::vector<pid_t> out;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t c; in >> c;) out.push_back(c);
    return out;
}

}  // namespace

// The window may belong to a descendant, as when `pid` is a wrapper that starts the real program.
// The search goes level by level and returns the first visible window found.
std::optional<std::string> windowOf(const std::string& display, pid_t pid) {
    std::vector<pid_t> pids{pid};
    // By index, because the list grows while it is walked.
    for (std::size_t i = 0; i < pids.size(); ++i) {
        std::istringstream found(
            run(display, {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pids[i])}));
        std::string id;
        if (found >> id) return id;
        for (pid_t c : children(pids[i])) pids.push_back(c);
    }
    return std::nullopt;
}

// The picture goes through a file in a folder that is removed on return, so the pixels are read
// into memory first. Asking import for depth 8 gives a maximum of 255, one byte per channel.
std::optional<Shot> screenshot(const std::string& display, const std::string& window) {
    TempDir dir("shot");
    const std::string path = dir.path() + "/shot.ppm";
    int status = -1;
    run(display, {"import", "-window", window, "-depth", "8", "ppm:" + path}, &status);
    if (status != 0) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // Takes the one white space between the header and the first pixel byte.
    in.get();
    if (magic != "P6" || w <= 0 || h <= 0 || max != 255) return std::nullopt;
    Shot shot{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * h * 3);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return std::nullopt;
    for (std::size_t i = 0; i < shot.rgb.size(); ++i)
        shot.rgb[i] = std::uint32_t{bytes[3 * i]} << 16 | std::uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
    return shot;
}

bool typeKey(const std::string& display, const std::string& window, const std::string& key) {
    int status = -1;
    // --sync holds the key back until the focus has arrived. The key names no window, so xdotool
    // sends it as real input to whichever has the focus.
    run(display, {"xdotool", "windowfocus", "--sync", window, "key", key}, &status);
    return status == 0;
}

// The map is tried even if the unmap failed, so the window is not left hidden.
bool remap(const std::string& display, const std::string& window) {
    int unmapped = -1, mapped = -1;
    run(display, {"xdotool", "windowunmap", "--sync", window}, &unmapped);
    run(display, {"xdotool", "windowmap", "--sync", window}, &mapped);
    return unmapped == 0 && mapped == 0;
}

// The casts keep the low 8 bits of each shifted value: 0x123456 is written as the bytes 0x12,
// 0x34, 0x56.
void savePpm(const Shot& shot, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
    for (std::uint32_t p : shot.rgb)
        out << static_cast<char>(p >> 16) << static_cast<char>(p >> 8) << static_cast<char>(p);
}

}  // namespace demo3d::testing
