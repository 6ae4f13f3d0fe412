// In every build, SDL2 or not: one without the window refuses these by name.
#include "display/backends/window/settings.h"

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "process/numbers.h"
#include "process/quote.h"

namespace demo3d::display {

namespace {

// Each build speaks of its own platform's windows.
#ifdef _WIN32
// A window handle: its low 32 bits are significant, and long has 31 of them.
constexpr long kIdLimit = LONG_MAX;
constexpr const char* kWindowIdHelp = "Window: draw into this window (its handle, 0x... or decimal) until it closes";
constexpr const char* kWindowIdIs = "a window handle (0x... or decimal)";
// Windows hands a screensaver its window on the command line (demo3d.scr /p).
constexpr const char* kHandedName = nullptr;
constexpr const char* kNotes =
    "As a screensaver: demo3d.scr as Windows starts it (/s, /p, /c), --screensaver in its own window\n"
    "(ended by any input), or --window-id HANDLE to draw into a given window until it closes.\n";
#else
// X resource ids have 29 bits.
constexpr long kIdLimit = 1l << 29;
constexpr const char* kWindowIdHelp = "Window: draw into this X window (0x... or decimal) until stopped";
constexpr const char* kWindowIdIs = "an X window id (0x... or decimal)";
// The X screen-saver daemon hands its hacks their window there.
constexpr const char* kHandedName = "XSCREENSAVER_WINDOW";
constexpr const char* kNotes =
    "As a screensaver: --screensaver in its own window (ended by any input), or --window-id ID,\n"
    "XSCREENSAVER_WINDOW or --root to draw into a given window until SIGTERM. For the X\n"
    "screen-saver daemon, add to the programs of ~/.xscreensaver:  \"demo3d\"  demo3d --root\n";
#endif

// A window id as xwininfo and the X screen-saver daemon write it (0x1e00007),
// or a window handle; or decimal.
bool parseWindowId(const std::string& text, unsigned long& id) {
    const bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    long value = 0;
    if (!process::parseWhole(std::string_view(text).substr(hex ? 2 : 0), value, hex ? 16 : 10) || value <= 0 ||
        value >= kIdLimit) {
        return false;
    }
    id = static_cast<unsigned long>(value);
    return true;
}

}  // namespace

WindowOptions::WindowOptions()
    : options_{
          Option::whole("scale", "N", "Window: integer scale factor", settings.scale, 1, 16)
              .withDefault("the largest that fits"),
          Option::flag("fullscreen", "Window: fill the screen, keeping the picture's shape", settings.fullscreen),
          Option::flag("square-pixels", "Window: show 640x350 with square pixels, not at 4:3", settings.squarePixels),
          Option::text("window-id", "ID", kWindowIdHelp, namedWindow_),
      } {
#ifndef _WIN32
    // Windows has no root window to draw on.
    options_.push_back(
        Option::flag("root", "Window: draw on the root window (the desktop) until stopped", settings.rootWindow));
#endif
    options_.push_back(Option::flag("screensaver", "No pages; in its own window fullscreen, ended by any input",
                                    settings.screensaver));
}

bool WindowOptions::settle(HostSettings& host, std::string& why) {
    WindowSettings& s = settings;
    // The window to draw into: named here, else the one the X screen-saver
    // daemon hands its hacks in the environment. Under the daemon that window
    // is the root a hack run with --root means; a named one wins over --root,
    // as the daemon's settings add --window-id to a hack's own line for its preview.
    const char* handed = kHandedName ? std::getenv(kHandedName) : nullptr;
    const bool takeHanded = handed && *handed && (host.backend == "auto" || host.backend == "window");
    if (namedWindow_ || takeHanded) {
        s.rootWindow = false;
        const std::string id = namedWindow_ ? *namedWindow_ : handed;
        if (!parseWindowId(id, s.windowId)) {
            why = std::string(namedWindow_ ? "--window-id" : kHandedName) + " needs " + kWindowIdIs + ", not " +
                  process::quoted(id);
            return false;
        }
    }
    if (s.windowId != 0 || s.rootWindow) {
        // Another backend was refused with these options already.
        host.backend = "window";
        // No key can reach a window the program was given.
        host.noPages = true;
    }
    if (s.screensaver) host.noPages = true;
    return true;
}

const BackendOptions windowOptions = {
    []() -> std::unique_ptr<BackendSettings> { return std::make_unique<WindowOptions>(); },
    kNotes,
};

}  // namespace demo3d::display
