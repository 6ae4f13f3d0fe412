// Cell grid to terminal output: only the cells that differ from the last
// frame sent, with as few cursor moves and colour changes as it takes. Pure.
#pragma once

#include <string>
#include <vector>

#include "display/backends/terminal/cells.h"

namespace demo3d::display::term {

enum class ColorDepth { ansi16, indexed256, truecolor };

// From the environment's COLORTERM and TERM values (either may be null).
ColorDepth colorDepthFor(const char* colorterm, const char* term);

class CellEncoder {
public:
    explicit CellEncoder(ColorDepth depth);

    // Appends to `out` what turns the last grid sent into `grid`. After
    // invalidate(), or when the size changed, the whole screen is sent.
    void encode(const CellGrid& grid, std::string& out);
    // The terminal's contents are unknown (resumed, resized, cleared).
    void invalidate() { sent_.clear(); }
    // The terminal shows blank black cells (or an image with nothing where
    // the next grid's texts go): the next encode sends only what is not blank.
    void assumeBlank(int cols, int rows);

private:
    struct Cursor {
        int col, row, fg, bg;
    };
    Cursor saved() const { return Cursor{curCol_, curRow_, fg_, bg_}; }
    void restore(const Cursor& c) { curCol_ = c.col, curRow_ = c.row, fg_ = c.fg, bg_ = c.bg; }
    // Sends the cells listed in changed_, in that order.
    void sendCells(const std::vector<Cell>& cells, std::string& out);
    // Sends the cells listed in changed_ (in reading order), cheapest next first.
    void sendNearestFirst(const std::vector<Cell>& cells, std::string& out);
    // Bytes to get to cell i: a move, or rewriting the cells before it (bridge).
    int reach(const std::vector<Cell>& cells, int i, bool& bridge) const;
    void send(const std::vector<Cell>& cells, int i, std::string& out);
    int colorBytes(const Cell& c) const;
    void moveTo(int col, int row, std::string& out);
    void setColors(const Cell& c, std::string& out);
    void put(const Cell& c, std::string& out);

    std::vector<Cell> sent_;
    std::string code_[32];      // each colour's SGR code, foreground then background
    std::vector<int> changed_;  // indices of the cells to send, in sending order
    std::vector<int> left_;     // not yet sent
    std::string scratch_[3];    // the changes in each order, to keep the shortest
    int cols_ = 0, rows_ = 0;
    int curCol_ = -1, curRow_ = -1;  // -1: unknown
    int fg_ = -1, bg_ = -1;          // -1: unknown
};

// Appends the UTF-8 form of `c`.
void appendUtf8(char32_t c, std::string& out);

}  // namespace demo3d::display::term
