// The window host: the screen in an SDL2 window, keys from its keyboard, waits
// on the real monotonic clock.
#pragma once

#include <memory>
#include <string>

#include "screens/display/backend.h"

namespace demo3d::display {

// Null with the reason in `why` when there is no real display to open it on.
std::unique_ptr<Backend> openWindow(const HostSettings& settings, int width, int height, std::string& why);

}  // namespace demo3d::display
