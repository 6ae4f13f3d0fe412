// The window backend's own options and what they come to.
#pragma once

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

// What the command line asked of the window; the backend reads it when it opens.
extern WindowSettings windowSettings;

// --scale, --fullscreen, --square-pixels, --window-id, --root, --screensaver.
extern const BackendOptions windowOptions;

}  // namespace demo3d::display
