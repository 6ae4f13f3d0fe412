// UTF-8 and the DEC line-drawing set.
#include "display/backends/terminal/charset.h"

namespace demo3d::display::term {

// The lead byte's high bits give the sequence length and each later byte carries six bits below
// 10, so U+2500 goes out as E2 94 80. The branch limits must stay those of utf8Bytes, which the
// encoder weighs its moves with.
void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The letter draws a line only while the set chosen by ESC ( 0 is in use, so CellEncoder::put
// switches sets before sending it.
char decLineDrawing(char32_t c) {
    switch (c) {
        case U'\u2500':
            return 'q';
        case U'\u2502':
            return 'x';
        case U'\u250C':
            return 'l';
        case U'\u2510':
            return 'k';
        case U'\u2514':
            return 'm';
        case U'\u2518':
            return 'j';
        case U'\u251C':
            return 't';
        case U'\u2524':
            return 'u';
        case U'\u252C':
            return 'w';
        case U'\u2534':
            return 'v';
        case U'\u253C':
            return 'n';
        default:
            // For a character of 0x80 or above, put turns this 0 into '?'.
            return 0;
    }
}

}  // namespace demo3d::display::term
