// The framebuffer as a grid of terminal cells: quadrant symbols in two colours
// each, the picture fitted at 4:3 and centred, the page texts as characters.
#pragma once

#include <cstdint>
#include <vector>

#include "screens/display/framebuffer.h"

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

class CellGrid {
public:
    // Fills the grid for `layout` from `fb`. Every sub-cell (a quarter of a
    // cell) takes a lit colour of the pixels it covers whenever there is one
    // (the rarest, so fine detail wins), so single pixels never vanish;
    // texts replace the pixels of their glyphs.
    void build(const Framebuffer& fb, const Layout& layout);

    const Layout& layout() const { return layout_; }
    const std::vector<Cell>& cells() const { return cells_; }
    const Cell& at(int col, int row) const { return cells_[static_cast<std::size_t>(row) * layout_.cols + col]; }

private:
    void placeTexts(const Framebuffer& fb);

    Layout layout_;
    std::vector<Cell> cells_;
    std::vector<std::uint8_t> sub_;      // sub-cell colours, row by row
    std::vector<std::uint8_t> masked_;   // the pixels with the texts' glyphs taken out
    std::vector<std::uint8_t> colOr_;    // one band of pixel rows or'ed together
    std::vector<int> colStart_;          // first pixel column of each sub-cell column, and one past
    std::vector<int> rowStart_;
};

// The quadrant symbol whose lit quarters are `bits` (1 top left, 2 top right,
// 4 bottom left, 8 bottom right).
char32_t quadrant(unsigned bits);

}  // namespace demo3d::display::term
