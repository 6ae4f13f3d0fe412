// Cursor moves as bytes.
#include "display/backends/terminal/cursor.h"

namespace demo3d::display::term {

void appendMove(const Move& m, std::string& out) {
    switch (m.vertical) {
        case 'H':
            out += "\x1b[";
            // CUP counts from 1 and defaults to 1, so home is a bare ESC [ H and row 4, column 0
            // is ESC [ 5 H.
            if (m.rows > 0 || m.cols > 0) {
                appendNumber(m.rows + 1, out);
                if (m.cols > 0) {
                    out += ';';
                    appendNumber(m.cols + 1, out);
                }
            }
            out += 'H';
            return;
        case 'D':
        case 'M':
            out += '\x1b';
            out += m.vertical;
            break;
        case 0:
            break;
        default:
            // planMove stored row + 1 for 'd' but a distance for 'A' and 'B', so nothing is added
            // here.
            appendCsi(m.rows, m.vertical, out);
    }
    switch (m.horizontal) {
        case '\b':
            out.append(static_cast<std::size_t>(m.cols), '\b');
            break;
        case '\r':
            out += '\r';
            // CR lands in column 0, so cols is the target column itself, not a distance.
            if (m.cols > 0) appendCsi(m.cols, 'C', out);
            break;
        case 0:
            break;
        default:
            appendCsi(m.cols, m.horizontal, out);
    }
}

}  // namespace demo3d::display::term
