// What a page (a picture with texts) is made of besides its texts: a frame
// around the screen and thin horizontal rules, found in the pixels so that
// they can be drawn with characters; and the rows its texts go on.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "display/backends/terminal/cell.h"
#include "display/framebuffer.h"

namespace demo3d::display::term {

// A one-pixel outline on the screen's edge, a band, and a one-pixel outline
// `gap` pixels in, the same on all four sides.
struct Frame {
    int gap = 0;
    std::uint8_t outer = 0, band = 0, inner = 0;
};
std::optional<Frame> findFrame(const Framebuffer& fb);
// Sets the frame's pixels to 0.
void maskFrame(const Frame& frame, int w, int h, std::uint8_t* pixels);
// The frame on the picture's outermost cells: double lines, single lines
// where only the DEC set has lines, or ASCII.
void drawFrame(const Frame& frame, const Layout& layout, std::vector<Cell>& cells, Glyphs glyphs = Glyphs::unicode);

// A horizontal line one pixel thin, from x0 to x1 included.
struct Rule {
    int x0 = 0, x1 = 0, y = 0;
    std::uint8_t color = 0;
};
// Finds the rules in `pixels` and sets their pixels to 0.
std::vector<Rule> takeRules(int w, int h, std::uint8_t* pixels);

// The row of each text, in order. Texts that share their left edge and length
// and follow each other at one pixel pitch are a block: its rows are evenly
// spaced, at the whole number of rows nearest the pitch, and centred where
// the block was. Rows stay within [firstRow, lastRow].
std::vector<int> textRows(const std::vector<TextRun>& texts, const Layout& layout, int fbHeight, int firstRow,
                          int lastRow);

}  // namespace demo3d::display::term
