// In every build, the browser's too: one without the terminal refuses these by name.
#include "display/backends/terminal/settings.h"

namespace demo3d::display {

TerminalSettings terminalSettings;

namespace {

constexpr const char* kGraphics[] = {"auto", "braille", "symbols", "sixel", "kitty"};

constexpr process::Option kOptions[] = {
    process::Option::choice("term-graphics", "Terminal pictures: auto, braille, symbols, sixel or kitty",
                            terminalSettings.termGraphics, kGraphics),
};

}  // namespace

const BackendOptions terminalOptions = {
    kOptions,
    [] { terminalSettings = {}; },
    nullptr,
};

}  // namespace demo3d::display
