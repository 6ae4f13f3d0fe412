// The terminal backend: the demo in any text terminal (console, SSH, tmux).
#pragma once

#include "display/backend.h"

namespace demo3d::display {

// Starts where standard input and output are terminals of at least 40 x 12 cells.
extern const BackendType terminalBackend;

}  // namespace demo3d::display
