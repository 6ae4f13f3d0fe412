// Moving the cursor the shortest way: an absolute position, or a step down,
// up and across from where it is.
#pragma once

#include <string>

#include "display/backends/terminal/sequences.h"

namespace demo3d::display::term {

// One way of moving the cursor: absolute (CUP), or a vertical then a
// horizontal step from where it is.
struct Move {
    char vertical = 0;  // 'H' absolute, 'D' index, 'M' reverse index, 'd' VPA, 'B' CUD, 'A' CUU
    int rows = 0;
    char horizontal = 0;  // 'C' CUF, '\b' backspaces, '\r' CR (then CUF), 'D' CUB, 'G' CHA
    int cols = 0;
    int bytes = 0;
};

// The shortest move from (fromCol, fromRow) (-1: not known) to (col, row).
// Here, so that the encoder, which weighs thousands a frame, can inline it.
inline Move planMove(int fromCol, int fromRow, int col, int row) {
    if (row == fromRow && col == fromCol) return Move{};
    Move absolute{'H', row, 0, col, 3};
    if (row > 0 || col > 0) absolute.bytes += digits(row + 1) + (col > 0 ? 1 + digits(col + 1) : 0);
    if (fromRow < 0 || fromCol < 0) return absolute;
    Move step;
    if (row == fromRow + 1 || row == fromRow - 1) {
        // The cursor is above the last row (below the first), so it never scrolls.
        step.vertical = row > fromRow ? 'D' : 'M';
        step.bytes = 2;
    } else if (row != fromRow) {
        const int rel = row > fromRow ? row - fromRow : fromRow - row;
        if (csiBytes(row + 1) < csiBytes(rel))
            step = Move{'d', row + 1, 0, 0, csiBytes(row + 1)};
        else
            step = Move{row > fromRow ? 'B' : 'A', rel, 0, 0, csiBytes(rel)};
    }
    if (col > fromCol) {
        step.horizontal = 'C', step.cols = col - fromCol, step.bytes += csiBytes(col - fromCol);
    } else if (col < fromCol) {
        const int back = csiBytes(fromCol - col), chaBytes = csiBytes(col + 1), home = col == 0 ? 1 : 1 + csiBytes(col);
        if (fromCol - col < 3)
            step.horizontal = '\b', step.cols = fromCol - col, step.bytes += fromCol - col;
        else if (home <= back && home <= chaBytes)
            step.horizontal = '\r', step.cols = col, step.bytes += home;
        else if (back <= chaBytes)
            step.horizontal = 'D', step.cols = fromCol - col, step.bytes += back;
        else
            step.horizontal = 'G', step.cols = col + 1, step.bytes += chaBytes;
    }
    return step.bytes < absolute.bytes ? step : absolute;
}

// Appends the move's bytes.
void appendMove(const Move& m, std::string& out);

}  // namespace demo3d::display::term
