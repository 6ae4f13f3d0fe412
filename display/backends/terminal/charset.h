// How characters are sent: UTF-8, or ASCII with the DEC line-drawing set.
#pragma once

#include <string>

namespace demo3d::display::term {

// ascii: where the locale's character set is not UTF-8; the box lines come
// from the DEC line-drawing set.
enum class Charset { utf8, ascii };

// Appends the UTF-8 form of `c`, and its length.
void appendUtf8(char32_t c, std::string& out);
inline int utf8Bytes(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The DEC line-drawing character that shows `c`, or 0 when there is none.
char decLineDrawing(char32_t c);

}  // namespace demo3d::display::term
