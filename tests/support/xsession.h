// A private X server for one test, and what a user does to a window on it:
// look at it, type a key, move the pointer, close it; and a plain window of
// the test's own, as a screen-saver daemon makes one for its hacks.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/xshot.h"

namespace demo3d::windowtest {

using std::chrono::milliseconds;

// The test's own Xvfb, 1280x1024 unless asked otherwise.
class Xvfb : public testing::Xvfb {
public:
    explicit Xvfb(int width = 1280, int height = 1024, int depth = 24, bool sharedMemory = true)
        : testing::Xvfb(width, height, depth, sharedMemory) {}
    bool up() const { return started(); }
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
    // Where the window is on the screen, and the frame a window manager put
    // round it (_NET_FRAME_EXTENTS; 0 without one).
    struct Placement {
        int x = 0, y = 0, w = 0, h = 0;
        int left = 0, right = 0, top = 0, bottom = 0;
    };
    std::optional<Placement> placement(unsigned long window);
    // A window manager (one that says so on the root window) has taken over.
    bool windowManagerRunning();
    // The window manager's close: WM_DELETE_WINDOW.
    void close(unsigned long window);
    // The window destroyed by another client, as `xdotool windowclose` does.
    void destroy(unsigned long window);
    // Focus to the window, then a real key press through xdotool.
    bool key(unsigned long window, const std::string& display, const std::string& name);

    // A plain top-level window, mapped, its background a colour the demo never draws.
    unsigned long makeWindow(int w, int h, std::uint32_t background);
    void resize(unsigned long window, int w, int h);
    // Shown on the screen or taken off it, as its owner does.
    void setMapped(unsigned long window, bool mapped);
    bool exists(unsigned long window);
    // The windows right under the root, its own among them.
    std::vector<unsigned long> topLevels();
    // Whether this client could grab the keyboard and the pointer (let go at once):
    // not while another client holds them.
    bool canGrab();

private:
    void* dpy_ = nullptr;
};

// xdotool with these arguments on `display`: a pointer move, a click. Whether it did it.
bool xdotool(const std::string& display, const std::vector<std::string>& args);

}  // namespace demo3d::windowtest
