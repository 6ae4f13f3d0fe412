// The terminal backend's own options and what they come to.
#pragma once

#include <string>
#include <vector>

#include "display/backend.h"

namespace demo3d::display {

struct TerminalSettings {
    std::string termGraphics = "auto";  // auto|braille|symbols|sixel|kitty
};

// --term-graphics, bound to settings of its own: what the terminal's row
// hands the backend it opens.
class TerminalOptions : public BackendSettings {
public:
    TerminalOptions();
    std::span<const Option> options() const override { return options_; }

    TerminalSettings settings;

private:
    std::vector<Option> options_;
};

// The terminal's row of options.
extern const BackendOptions terminalOptions;

}  // namespace demo3d::display
