// A display server that stops answering (stopped, hung) holds the program in
// the library call that waits for it, where no stop signal is looked at: Xlib
// and libwayland wait again when a signal interrupts them. The watchdog sees a
// stop signal the program has not taken up within a moment and shuts down the
// connections to the display server, so the waiting call fails, and the run
// ends as after any signal, its outputs finished.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace demo3d::display {

// Where a display server listens: a Unix socket (by path, or in the abstract
// namespace under the same name) or a TCP port.
struct ServerAddress {
    std::string unixPath;
    int tcpPort = 0;
    bool operator==(const ServerAddress&) const = default;
};

// The servers named by DISPLAY and WAYLAND_DISPLAY (with XDG_RUNTIME_DIR).
std::vector<ServerAddress> displayServers(const char* display, const char* wayland, const char* runtimeDir);

// Shuts down every socket of this process connected to one of `servers`.
void cutConnections(const std::vector<ServerAddress>& servers);

class Watchdog {
public:
    explicit Watchdog(std::vector<ServerAddress> servers);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void watch();

    std::vector<ServerAddress> servers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace demo3d::display
