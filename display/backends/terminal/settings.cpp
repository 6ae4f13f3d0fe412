// In every build, the browser's too: one without the terminal refuses these by name.
#include "display/backends/terminal/settings.h"

namespace demo3d::display {

namespace {

constexpr const char* kGraphics[] = {"auto", "braille", "symbols", "sixel", "kitty"};

}  // namespace

TerminalOptions::TerminalOptions()
    : options_{
          Option::choice("term-graphics", "Terminal pictures: auto, braille, symbols, sixel or kitty",
                         settings.termGraphics, kGraphics)
              .withDefault(),
      } {}

const BackendOptions terminalOptions = {
    []() -> std::unique_ptr<BackendSettings> { return std::make_unique<TerminalOptions>(); },
};

}  // namespace demo3d::display
