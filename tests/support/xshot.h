// An X display of a test's own (Xvfb, on a display number it picks itself),
// the windows of a program on it, and screenshots of them as RGB pixels.
// Every test that starts a display server starts it here, or waits for it
// with the same questions (see xServerAnswers, socketAccepts).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace demo3d::testing {

// Whether the X server of `display` (":N") takes a client now: a connection
// to its socket and the protocol's set-up answered with success.
bool xServerAnswers(const std::string& display);
// Whether a server listens on Unix socket `path` (a Wayland compositor's).
bool socketAccepts(const std::string& path);

class Xvfb {
public:
    // Starts it, and returns once it takes clients; started() says whether it
    // came up (Xvfb may be missing). It never resets: with the last client
    // gone, a resetting server would drop the next one that connects.
    // Without `sharedMemory`, it offers no MIT-SHM, as a server elsewhere.
    explicit Xvfb(int width = 1920, int height = 1200, int depth = 24, bool sharedMemory = true);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool started() const { return !display_.empty(); }
    const std::string& display() const { return display_; }  // ":N"
    // To kill it or stop it, as a server that goes away does.
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row by row
    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

// The first window of process `pid` (or of a child it started), as a decimal id.
std::optional<std::string> windowOf(const std::string& display, pid_t pid);
// The window's pixels, through ImageMagick's import.
std::optional<Shot> screenshot(const std::string& display, const std::string& window);
// Gives the window the focus and types xdotool's key `key` into it.
bool typeKey(const std::string& display, const std::string& window, const std::string& key);
// Unmaps the window and maps it again: the program behind it repaints it all.
bool remap(const std::string& display, const std::string& window);
// Writes `shot` as a binary PPM, to look at when a test fails.
void savePpm(const Shot& shot, const std::string& path);

}  // namespace demo3d::testing
