// One terminal cell, and where the picture goes among a terminal's cells.
#pragma once

#include <array>
#include <cstdint>

namespace demo3d::display::term {

// A colour that does not matter: the foreground of a blank, say.
constexpr std::uint8_t kAnyColor = 0xFF;

struct Cell {
    char32_t ch = U' ';
    std::uint8_t fg = kAnyColor;
    std::uint8_t bg = 0;
    bool operator==(const Cell&) const = default;
};

// Where the picture goes on a terminal of cols x rows cells.
struct Layout {
    int cols = 0, rows = 0;
    int left = 0, top = 0;          // first cell of the picture
    int width = 0, height = 0;      // picture size in cells
};

// `cellAspect` is a cell's height over its width (about 2 on most terminals).
Layout fitPicture(int cols, int rows, double cellAspect);

// Of the counts of pixels by colour, the lit colour with the fewest (ties go
// to the brighter one); 0 when nothing is lit.
std::uint8_t rarestLit(const std::array<int, 16>& count);

}  // namespace demo3d::display::term
