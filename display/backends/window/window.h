// The window host: the screen in an SDL2 window, keys from its keyboard, waits
// on the real monotonic clock.
#pragma once

#include "display/backend.h"

namespace demo3d::display {

// Starts where there is a real display (X11 or Wayland) to open it on.
extern const BackendType windowBackend;

}  // namespace demo3d::display
