// The terminal backend: the demo in any text terminal (console, SSH, tmux).
#pragma once

#include <memory>
#include <string>

#include "screens/display/backend.h"

namespace demo3d::display {

// Fails (null, with the reason in `why`) unless standard input and output are
// terminals of at least 40 x 12 cells.
std::unique_ptr<Backend> openTerminal(const HostSettings& settings, int width, int height, std::string& why);

}  // namespace demo3d::display
