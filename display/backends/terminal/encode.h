// Cell grid to terminal output: only the cells that differ from the last
// frame sent, with as few cursor moves and colour changes as it takes. Pure.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "display/backends/terminal/cells.h"
#include "display/backends/terminal/charset.h"
#include "display/backends/terminal/colors.h"

namespace demo3d::display::term {

class CellEncoder {
public:
    static constexpr std::size_t kNoBudget = std::numeric_limits<std::size_t>::max();

    explicit CellEncoder(ColorDepth depth, Charset charset = Charset::utf8);

    // Appends to `out` what turns the last grid sent into `grid`. After
    // invalidate(), or when the size changed, the whole screen is sent.
    // When that takes more than about `budget` bytes, as many changed cells
    // as fit go, in reading order from where the last such piece stopped (so
    // that no part of the screen waits for ever), and the rest wait for the
    // next call: true once the terminal has been sent all of `grid`.
    bool encode(const CellGrid& grid, std::string& out, std::size_t budget = kNoBudget);
    // The terminal's contents are unknown (resumed, resized, cleared).
    void invalidate() { sent_.clear(); }
    // The terminal shows blank black cells (or an image with nothing where
    // the next grid's texts go): the next encode sends only what is not blank.
    void assumeBlank(int cols, int rows);

private:
    struct Cursor {
        int col, row, fg, bg;
        bool lines;
    };
    Cursor saved() const { return Cursor{curCol_, curRow_, fg_, bg_, lines_}; }
    void restore(const Cursor& c) { curCol_ = c.col, curRow_ = c.row, fg_ = c.fg, bg_ = c.bg, lines_ = c.lines; }
    // Sends the cells listed in changed_, in that order.
    void sendCells(const std::vector<Cell>& cells, std::string& out);
    // Sends the cells listed in changed_ (in reading order), cheapest next first.
    void sendNearestFirst(const std::vector<Cell>& cells, std::string& out);
    // Sends the cells listed in `order`, as many as `room` bytes hold (one at least).
    void sendSome(const std::vector<Cell>& cells, const std::vector<int>& order, std::size_t room, std::string& out);
    // Whether the cell can be written on the way to another, as it stands.
    bool bridgeable(const Cell& c) const;
    // Bytes to get to cell i: a move, or rewriting the cells before it (bridge).
    int reach(const std::vector<Cell>& cells, int i, bool& bridge) const;
    void send(const std::vector<Cell>& cells, int i, std::string& out);
    bool fgChanges(const Cell& c) const;
    bool bgChanges(const Cell& c) const;
    int colorBytes(const Cell& c) const;
    void moveTo(int col, int row, std::string& out);
    void setColors(const Cell& c, std::string& out);
    void put(const Cell& c, std::string& out);

    Charset charset_;
    std::vector<Cell> sent_;
    std::string code_[32];                 // each colour's SGR code, foreground then background
    int sameCode_[32];                     // of the colours with the same code, the first
    bool backgrounds_;                     // the terminal has background colours
    std::vector<int> changed_;             // indices of the cells to send, in sending order
    std::vector<int> left_;                // not yet sent
    std::vector<int> byColour_, nearest_;  // changed_ in the other orders
    std::vector<Cell> target_;             // the grid of the last call
    std::string scratch_[3];               // the changes in each order, to keep the shortest
    int cols_ = 0, rows_ = 0;
    int curCol_ = -1, curRow_ = -1;  // -1: unknown
    int fg_ = -1, bg_ = -1;          // the colours set, as sameCode_ has them; -1: unknown
    bool lines_ = false;             // the DEC line-drawing set is in use (ascii)
    std::size_t resume_ = 0;         // where the next cut piece starts
};

}  // namespace demo3d::display::term
