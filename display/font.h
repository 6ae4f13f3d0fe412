// The 8x8 bitmap font, compiled in from a console font at build time.
#pragma once

#include <cstdint>

namespace demo3d::display {

// Eight rows of one glyph, top row first, most significant bit leftmost.
// Characters outside printable ASCII are drawn as a blank cell.
const std::uint8_t* glyph(unsigned char c);

}  // namespace demo3d::display
