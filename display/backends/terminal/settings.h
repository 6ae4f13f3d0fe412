// The terminal backend's own options and what they come to.
#pragma once

#include <string>

#include "display/backend.h"

namespace demo3d::display {

struct TerminalSettings {
    std::string termGraphics = "auto";  // auto|braille|symbols|sixel|kitty
};

// What the command line asked of the terminal; the backend reads it when it opens.
extern TerminalSettings terminalSettings;

// --term-graphics.
extern const BackendOptions terminalOptions;

}  // namespace demo3d::display
