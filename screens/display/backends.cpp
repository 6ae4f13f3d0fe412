// Where backends are chosen: one line a backend, and the order `auto` tries them in.
#include "screens/display/backend.h"
#include "screens/display/headless/headless.h"
#ifdef DEMO3D_HAVE_TERMINAL
#include "screens/display/terminal/terminal.h"
#endif
#ifdef DEMO3D_HAVE_WINDOW
#include "screens/display/window/window.h"
#endif

namespace demo3d::display {

// A backend asked for by kind is tried alone: its failure goes straight back as null with its
// `why`, and nothing else is opened in its place.
std::unique_ptr<Backend> openBackend(const HostSettings& settings, int width, int height, std::string& why) {
    switch (settings.kind) {
        case BackendKind::headless:
            return openHeadless(settings, width, height, why);
        case BackendKind::terminal:
#ifdef DEMO3D_HAVE_TERMINAL
            return openTerminal(settings, width, height, why);
#else
            why = "this build has no terminal backend";
            return nullptr;
#endif
        case BackendKind::window:
#ifdef DEMO3D_HAVE_WINDOW
            return openWindow(settings, width, height, why);
#else
            why = "this build has no window backend";
            return nullptr;
#endif
        case BackendKind::automatic:
            break;
    }
    // auto: a window where there is a display, else the terminal.
    std::string reasons;
#ifdef DEMO3D_HAVE_WINDOW
    // The next attempt reuses `why`, so this reason is copied into `reasons` first.
    if (auto window = openWindow(settings, width, height, why)) return window;
    reasons += "no window (" + why + ")";
#endif
#ifdef DEMO3D_HAVE_TERMINAL
    if (auto terminal = openTerminal(settings, width, height, why)) return terminal;
    // When both fail the message reads "no window (A); no terminal (B)"; the separator is dropped
    // if no window was tried.
    reasons += std::string(reasons.empty() ? "" : "; ") + "no terminal (" + why + ")";
#endif
    // `reasons` is empty only in a build with neither backend. Headless is not tried here, so it
    // must be asked for by kind.
    why = reasons.empty() ? "no display or terminal is available" : reasons;
    return nullptr;
}

}  // namespace demo3d::display
