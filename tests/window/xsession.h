// A private X server for one test, the program run as a child on it, and what
// a user does to its window: look at it, type a key, close it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace demo3d::windowtest {

using std::chrono::milliseconds;

bool installed(const std::string& tool);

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

// The palette PNG the program captured, as 0xRRGGBB.
std::optional<Image> readPng(const std::string& path);

// A child process with its own environment; stdout and stderr go to files in
// `dir` (its working directory), or nowhere when `dir` is empty.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& dir);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid() const { return pid_; }
    // The exit status (128 + signal for a signal death), or nothing after `limit`.
    std::optional<int> waitExit(milliseconds limit);
    std::string out() const;
    std::string err() const;

private:
    pid_t pid_ = -1;
    std::string dir_;
    std::optional<int> status_;
};

// The environment of the test, with `set` (NAME=value) put in and `drop` (NAME) taken out.
std::vector<std::string> environment(const std::vector<std::string>& set, const std::vector<std::string>& drop = {});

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
    // Focus to the window, then a real key press through xdotool.
    bool key(unsigned long window, const std::string& display, const std::string& name);

private:
    void* dpy_ = nullptr;
};

// Waits for `path` to exist, up to `limit`.
bool waitForFile(const std::string& path, milliseconds limit);

}  // namespace demo3d::windowtest
