// The window backend's own options and what they come to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "display/backend.h"

namespace demo3d::display {

struct WindowSettings {
    int scale = 0;  // 0: largest integer factor that fits
    bool fullscreen = false;
    bool squarePixels = false;
    // Another program's X window to draw into (--window-id, XSCREENSAVER_WINDOW),
    // or the root window; 0 and false: a window of our own.
    unsigned long windowId = 0;
    bool rootWindow = false;
    // A window of our own covers the screen, hides the pointer and ends on any input.
    bool screensaver = false;
};

// --scale, --fullscreen, --square-pixels, --window-id, --root, --screensaver,
// bound to settings of their own: what the window's row hands the backend it opens.
class WindowOptions : public BackendSettings {
public:
    WindowOptions();
    std::span<const Option> options() const override { return options_; }
    // The window named (--window-id, else XSCREENSAVER_WINDOW) or the root
    // window makes the run the window's, and one without pages.
    bool settle(HostSettings& host, std::string& why) override;

    WindowSettings settings;

private:
    std::optional<std::string> namedWindow_;  // --window-id, as given
    std::vector<Option> options_;
};

// The window's row of options.
extern const BackendOptions windowOptions;

}  // namespace demo3d::display
