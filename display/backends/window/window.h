// The window host: the screen in an SDL2 window, keys from its keyboard, waits
// on the real monotonic clock.
#pragma once

#include "display/backend.h"
// kStatusDisplayLost: the status of a run whose display server went away
// (killed, or its connection broken); what was shown until then is recorded.
#include "process/status.h"

namespace demo3d::display {

// Starts where there is a real display (X11 or Wayland) to open it on.
extern const BackendType windowBackend;

}  // namespace demo3d::display
