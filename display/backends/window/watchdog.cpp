// Unsticking a run from a display server that does not answer.
#include "display/backends/window/watchdog.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "process/signals.h"

namespace demo3d::display {

namespace {

using std::chrono::milliseconds;

// How often a pending stop signal is looked for, and how long the program
// has to take it up by itself.
constexpr milliseconds kLook{100};
// Counted from the look that first sees the signal, so the cut falls on a later look: with looks
// 100 ms apart, at about 300 ms rather than 250.
constexpr milliseconds kGrace{250};

}  // namespace

// Null or empty names add nothing, and a Wayland name that is not an absolute path counts only
// with a runtime directory to put it in.
std::vector<ServerAddress> displayServers(const char* display, const char* wayland, const char* runtimeDir) {
    std::vector<ServerAddress> out;
    if (display && *display) {
        const std::string d = display;
        const std::size_t colon = d.rfind(':');
        // The last colon, since a host may hold colons itself. atoi stops at the screen's dot:
        // "far:10.0" gives display 10, so port 6010 below.
        if (colon != std::string::npos) {
            const std::string host = d.substr(0, colon);
            const int number = std::atoi(d.c_str() + colon + 1);
            if (!host.empty() && host[0] == '/') {
                out.push_back({host, 0});
            } else if (host.empty() || host == "unix") {
                out.push_back({"/tmp/.X11-unix/X" + std::to_string(number), 0});
            } else {
                // The host name is not kept, so a TCP connection is matched by its port alone.
                out.push_back({"", 6000 + number});
            }
        }
    }
    if (wayland && *wayland) {
        if (wayland[0] == '/') {
            out.push_back({wayland, 0});
        } else if (runtimeDir && *runtimeDir) {
            out.push_back({std::string(runtimeDir) + "/" + wayland, 0});
        }
    }
    return out;
}

// Finds the connections among the process's own open descriptors by their peer's address, so it
// needs no handle from the library that opened them. Without /proc it does nothing.
void cutConnections(const std::vector<ServerAddress>& servers) {
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return;
    while (dirent* entry = readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", and the descriptor this very listing reads through.
        if (end == entry->d_name || *end != '\0' || fd == dirfd(fds)) continue;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        // Fails for files, pipes and unconnected sockets, which are passed over.
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
        bool match = false;
        if (peer.ss_family == AF_UNIX) {
            const auto* un = reinterpret_cast<const sockaddr_un*>(&peer);
            const std::size_t size =
                length > offsetof(sockaddr_un, sun_path) ? length - offsetof(sockaddr_un, sun_path) : 0;
            // An abstract name starts with a zero byte and is not terminated.
            std::string path = size > 0 && un->sun_path[0] == '\0'
                                   ? std::string(un->sun_path + 1, size - 1)
                                   : std::string(un->sun_path, strnlen(un->sun_path, size));
            for (const ServerAddress& s : servers) match = match || (!s.unixPath.empty() && s.unixPath == path);
        } else if (peer.ss_family == AF_INET || peer.ss_family == AF_INET6) {
            const int port = ntohs(peer.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in*>(&peer)->sin_port
                                                             : reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
            for (const ServerAddress& s : servers) match = match || (s.tcpPort != 0 && s.tcpPort == port);
        }
        // Shut down, not closed: the number stays its owner's and cannot be reused under it, while
        // a read blocked on it returns.
        if (match) shutdown(static_cast<int>(fd), SHUT_RDWR);
    }
    closedir(fds);
}

Watchdog::Watchdog(std::vector<ServerAddress> servers) : servers_(std::move(servers)) {
    if (servers_.empty()) return;
    // Stop signals go to the program's own thread, whose waits they end.
    sigset_t stops = process::stopSignals(), before;
    // A new thread inherits the mask of the one that starts it, so the signals are blocked before
    // the start and the caller's mask is put back after.
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    thread_ = std::thread([this] { watch(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // No thread was started for an empty server list.
    if (thread_.joinable()) thread_.join();
}

void Watchdog::watch() {
    std::unique_lock lock(mutex_);
    // The maximum stands for no signal seen yet.
    auto since = std::chrono::steady_clock::time_point::max();
    while (!stopping_) {
        // Gives up the mutex while waiting, so the destructor can set the flag. An early wake does
        // no harm, as the grace is measured by the clock.
        wake_.wait_for(lock, kLook);
        if (stopping_ || process::stopSignal() == 0) continue;
        const auto now = std::chrono::steady_clock::now();
        if (since == std::chrono::steady_clock::time_point::max()) since = now;
        if (now - since >= kGrace) {
            cutConnections(servers_);
            return;
        }
    }
}

}  // namespace demo3d::display
