// The colours a terminal is sent: how many it has, and the SGR code of each
// palette colour at that depth.
#pragma once

#include <string>

namespace demo3d::display::term {

// console: the Linux text console, with eight background colours and the
// bright foregrounds as bold (which stays on until turned off).
enum class ColorDepth { ansi16, indexed256, truecolor, console };

// From the environment's COLORTERM and TERM values (either may be null).
ColorDepth colorDepthFor(const char* colorterm, const char* term);

// The SGR parameters (without CSI and 'm') that set palette colour `n`
// (0-15) as the foreground, or the background.
std::string sgrCode(ColorDepth depth, int n, bool background);

}  // namespace demo3d::display::term
