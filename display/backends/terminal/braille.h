// The animation in braille dots: 2x4 dots a cell, one colour a cell, each dot
// lit where any pixel of its own slice of the screen is lit.
#pragma once

#include <cstdint>
#include <vector>

#include "display/backends/terminal/cell.h"

namespace demo3d::display::term {

// Bit of the dot in column `col` (0, 1) and row `row` (0 to 3) of a braille
// symbol: U+2800 plus the bits of its lit dots.
unsigned brailleBit(int col, int row);
inline char32_t braille(unsigned bits) { return U'\u2800' + (bits & 0xFF); }
// The ASCII character that looks most like the lit dots `bits` (a line's
// slope, a star's dot), for terminals that show no braille.
char asciiArt(unsigned bits);

// Cuts `pixels` into `parts` slices: slice i is [first[i], first[i + 1]).
// A pixel belongs to the slice holding its centre, so every pixel is in
// exactly one slice; a slice that holds no centre (more slices than pixels)
// gets the pixel under its own centre, so no slice is ever empty.
struct Slices {
    std::vector<int> begin, end;
    void cut(int pixels, int parts);
};

// Fills the picture's cells of `cells` (layout.cols wide) from `pixels`
// (w x h): a cell's colour is its rarest lit colour, as for quadrants.
class BrailleBuilder {
public:
    void build(const std::uint8_t* pixels, int w, int h, const Layout& layout, std::vector<Cell>& cells);

private:
    Slices cols_, rows_;
    std::vector<std::uint8_t> colOr_;
    std::vector<std::uint8_t> bits_;
};

}  // namespace demo3d::display::term
