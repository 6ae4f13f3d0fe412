// One terminal cell, and where the picture goes among a terminal's cells.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace demo3d::display::term {

// A colour that does not matter: the foreground of a blank, say.
constexpr std::uint8_t kAnyColor = 0xFF;

struct Cell {
    char32_t ch = U' ';
    std::uint8_t fg = kAnyColor;
    std::uint8_t bg = 0;
    bool operator==(const Cell&) const = default;
};

// What a terminal's character set and font can show.
enum class Glyphs {
    unicode,  // braille, quadrants and box lines
    console,  // the Linux console's usual fonts: box lines but no braille or quadrants
    lines,    // ASCII and the DEC line-drawing set (a locale that is not UTF-8)
    ascii,    // ASCII alone
};

// Where the picture goes on a terminal of cols x rows cells.
struct Layout {
    int cols = 0, rows = 0;
    int left = 0, top = 0;      // first cell of the picture
    int width = 0, height = 0;  // picture size in cells
};

// `cellAspect` is a cell's height over its width (about 2 on most terminals).
Layout fitPicture(int cols, int rows, double cellAspect);

// Of the counts of pixels by colour, the lit colour with the fewest (ties go
// to the brighter one); 0 when nothing is lit.
std::uint8_t rarestLit(const std::array<int, 16>& count);

// Part i of `parts` covers pixels [start[i], rangeEnd(start, i)) of `pixels`:
// never none, so a picture larger than the screen repeats pixels (each once
// or twice), and the parts spread evenly over the whole screen.
void splitRange(int pixels, int parts, std::vector<int>& start);
inline int rangeEnd(const std::vector<int>& start, int i) {
    return start[i + 1] > start[i] ? start[i + 1] : start[i] + 1;
}

// Rows y0 to y1 (at least y0) of a w-wide screen or'ed together into `out`:
// most of the screen is black, so the cells look at single pixels only where
// a band is lit. Eight bytes at a time, which vectorises.
inline void orRows(const std::uint8_t* pixels, int w, int y0, int y1, std::uint8_t* out) {
    std::memcpy(out, pixels + static_cast<std::size_t>(y0) * w, static_cast<std::size_t>(w));
    for (int y = y0 + 1; y < y1; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * w;
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            std::uint64_t a, b;
            std::memcpy(&a, out + x, 8);
            std::memcpy(&b, row + x, 8);
            a |= b;
            std::memcpy(out + x, &a, 8);
        }
        for (; x < w; ++x) out[x] |= row[x];
    }
}

}  // namespace demo3d::display::term
