// The framebuffer as a grid of terminal cells: quadrant symbols in two colours
// each or braille dots in one, the picture fitted at 4:3 and centred, the page
// texts, frame and rules as characters.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "display/backends/terminal/braille.h"
#include "display/backends/terminal/cell.h"
#include "display/backends/terminal/page.h"
#include "display/framebuffer.h"

namespace demo3d::display::term {

// How a cell shows the pixels under it.
enum class Dots { quadrants, braille };

class CellGrid {
public:
    // Fills the grid for `layout` from `fb`. Every sub-cell (a quarter of a
    // cell, or a braille dot) is lit whenever a pixel it covers is, with the
    // rarest lit colour (so fine detail wins), so single pixels never vanish;
    // texts replace the pixels of their glyphs. On a page (title, closing)
    // the frame and the rules are drawn with line characters. Where `glyphs`
    // has no braille or quadrants, the dots become ASCII characters that look
    // like them.
    void build(const Framebuffer& fb, const Layout& layout, Dots dots = Dots::quadrants,
               Glyphs glyphs = Glyphs::unicode, bool page = false);

    // Blanks every row whose flag in `keep` is 0.
    void keepRows(const std::vector<std::uint8_t>& keep);

    const Layout& layout() const { return layout_; }
    // Whether the last build placed every text, inside the picture and off
    // its edges (where a page's frame is), and every rule.
    bool textsFit() const { return textsFit_; }
    const std::vector<Cell>& cells() const { return cells_; }
    const Cell& at(int col, int row) const { return cells_[static_cast<std::size_t>(row) * layout_.cols + col]; }
    // The row the last build gives a rule: between the texts above and below
    // it as it was between them in pixels, so that a rule midway stays
    // midway however the rows fall.
    int ruleRow(const Rule& rule, int fbHeight) const;

private:
    void buildQuadrants(const std::uint8_t* pixels, int w, int h);
    // The texts at their rows, then the rules between them.
    void placeTexts(const Framebuffer& fb, const std::vector<Rule>& rules, int firstRow, int lastRow,
                    char32_t ruleChar);

    Layout layout_;
    bool textsFit_ = true;
    std::vector<std::pair<double, int>> placed_;  // each text's centre in pixels and its row, sorted
    int firstRow_ = 0, lastRow_ = 0;
    std::vector<Cell> cells_;
    std::vector<std::uint8_t> sub_;     // sub-cell colours, row by row
    std::vector<std::uint8_t> masked_;  // the pixels with the texts' glyphs (and a page's frame, rules) taken out
    std::vector<std::uint8_t> colOr_;   // one band of pixel rows or'ed together
    std::vector<int> colStart_;         // first pixel column of each sub-cell column, and one past
    std::vector<int> rowStart_;
    BrailleBuilder braille_;
};

// The quadrant symbol whose lit quarters are `bits` (1 top left, 2 top right,
// 4 bottom left, 8 bottom right).
char32_t quadrant(unsigned bits);

}  // namespace demo3d::display::term
