// The colours a terminal is sent: how many it has, and the SGR code of each
// palette colour at that depth.
#pragma once

#include <string>

namespace demo3d::display::term {

// ansi8: eight colours, the bright foregrounds as bold (which stays on until
// turned off), as on the Linux console. monochrome: no colours, bright as bold.
enum class ColorDepth { monochrome, ansi8, ansi16, indexed256, truecolor };

// From the environment's COLORTERM and TERM values (either may be null) and
// the colours TERM's terminfo entry has (-1: there is no entry).
ColorDepth colorDepthFor(const char* colorterm, const char* term, int colors = -1);

// The SGR parameters (without CSI and 'm') that set palette colour `n`
// (0-15) as the foreground, or the background.
std::string sgrCode(ColorDepth depth, int n, bool background);

}  // namespace demo3d::display::term
