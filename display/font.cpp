// Glyph lookup over the table generated from the console font.
#include "display/font.h"

namespace demo3d::display {

extern const std::uint8_t kFont8x8[95][8];

const std::uint8_t* glyph(unsigned char c) {
    static const std::uint8_t blank[8] = {};
    if (c < 0x20 || c > 0x7E) return blank;
    return kFont8x8[c - 0x20];
}

}  // namespace demo3d::display
