// A private X server for one test, and what a user does to a window on it:
// look at it, type a key, close it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace demo3d::windowtest {

using std::chrono::milliseconds;

// An Xvfb on a display number it picks itself, so tests can run side by side.
class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    bool up() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct Image {
    int w = 0;
    int h = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row by row
    bool operator==(const Image&) const = default;
};

// The palette PNG the program captured.
std::optional<Image> readCapture(const std::string& path);

// A client connection to the X server, for what a window manager and a user do.
class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    bool up() const { return dpy_ != nullptr; }

    // The mapped top-level window with this title, waiting for it up to `limit`.
    unsigned long findWindow(const std::string& title, milliseconds limit);
    std::optional<Image> shot(unsigned long window);
    unsigned long root() const;
    // A window manager (one that says so on the root window) has taken over.
    bool windowManagerRunning();
    // The window manager's close: WM_DELETE_WINDOW.
    void close(unsigned long window);
    // The window destroyed by another client, as `xdotool windowclose` does.
    void destroy(unsigned long window);
    // Focus to the window, then a real key press through xdotool.
    bool key(unsigned long window, const std::string& display, const std::string& name);

private:
    void* dpy_ = nullptr;
};

}  // namespace demo3d::windowtest
