// The window on a Wayland compositor spoken to directly: only the changed
// pixels, scaled by our own scaler into shared-memory buffers, sent with their
// damage at the compositor's frame pace; decorations by libdecor where the
// compositor wants them drawn by the client.
#pragma once

#include <memory>
#include <string>

#include "display/backend.h"
#include "display/backends/window/settings.h"

namespace demo3d::display {

// Whether the window goes to the Wayland compositor directly: WAYLAND_DISPLAY
// without DISPLAY (or SDL_VIDEODRIVER=wayland), a window of our own, and not
// turned off with DEMO3D_WAYLAND=sdl.
bool waylandWanted(const WindowSettings& settings);

// The window opened, or null with `why`. `fallBack` then says whether SDL may
// try instead (the compositor lacks what this needs), rather than the run
// ending (a stop signal, a compositor that does not answer).
std::unique_ptr<Backend> openWaylandWindow(const WindowSettings& settings, int width, int height, bool& fallBack,
                                           std::string& why);

}  // namespace demo3d::display
