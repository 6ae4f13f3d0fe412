// The diff encoder. Changed cells go out grouped by colour; between two on a
// row it either rewrites the few cells in between (when they need no colour
// change) or jumps.
#include "screens/display/terminal/encode.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace demo3d::display::term {

namespace {

// Our colour numbers in ANSI order (ANSI swaps red and blue against ours).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Nearest entry of the xterm 256-colour cube or grey ramp to a palette colour.
int nearest256(std::uint32_t rgb) {
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    const int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    auto level = [&](int v) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
        return best;
    };
    auto dist = [&](int R, int G, int B) { return (R - r) * (R - r) + (G - g) * (G - g) + (B - b) * (B - b); };
    const int ri = level(r), gi = level(g), bi = level(b);
    int best = 16 + 36 * ri + 6 * gi + bi;
    int bestDist = dist(kLevels[ri], kLevels[gi], kLevels[bi]);
    for (int k = 0; k < 24; ++k) {
        const int v = 8 + 10 * k;
        if (dist(v, v, v) < bestDist) {
            bestDist = dist(v, v, v);
            best = 232 + k;
        }
    }
    return best;
}

void appendNumber(int n, std::string& out) {
    char buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out.push_back(buf[--len]);
}

}  // namespace

ColorDepth colorDepthFor(const char* colorterm, const char* term) {
    const std::string_view ct = colorterm ? colorterm : "";
    if (ct == "truecolor" || ct == "24bit") return ColorDepth::truecolor;
    const std::string_view t = term ? term : "";
    if (t.find("256") != std::string_view::npos) return ColorDepth::indexed256;
    return ColorDepth::ansi16;
}

void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void CellEncoder::sendCells(const std::vector<Cell>& cells, std::string& out) {
    // Cheaper to rewrite a short run of unchanged cells than to jump over it.
    constexpr int kMaxBridge = 4;
    for (const int i : changed_) {
        const int r = i / cols_, c = i % cols_;
        const std::size_t rowBase = static_cast<std::size_t>(r) * cols_;
        if (curRow_ == r && curCol_ >= 0 && c > curCol_ && c - curCol_ <= kMaxBridge) {
            const int jumpBytes = c - curCol_ == 1 ? 3 : 4;
            int bridgeBytes = 0;
            bool bridge = true;
            for (int k = curCol_; k < c && bridge; ++k) {
                const Cell& same = cells[rowBase + k];
                bridge = (same.fg == kAnyColor || same.fg == fg_) && (same.bg == kAnyColor || same.bg == bg_);
                bridgeBytes += same.ch < 0x80 ? 1 : same.ch < 0x800 ? 2 : 3;
            }
            if (bridge && bridgeBytes <= jumpBytes)
                for (int k = curCol_; k < c; ++k) put(cells[rowBase + k], out);
        }
        moveTo(c, r, out);
        put(cells[static_cast<std::size_t>(i)], out);
    }
}

void CellEncoder::moveTo(int col, int row, std::string& out) {
    if (row == curRow_ && col == curCol_) return;
    // The shortest way there: absolute (CUP), or a vertical then a horizontal
    // step from where the cursor is (IND/RI/CUU/CUD/VPA, then CUF/CUB/CHA,
    // backspaces or CR).
    std::string& best = move_;
    best.clear();
    best += "\x1b[";
    if (row > 0 || col > 0) {
        appendNumber(row + 1, best);
        if (col > 0) {
            best += ';';
            appendNumber(col + 1, best);
        }
    }
    best += 'H';
    if (curRow_ >= 0 && curCol_ >= 0) {
        std::string& step = step_;
        step.clear();
        auto csi = [&](int n, char final, std::string& to) {
            to += "\x1b[";
            if (n != 1) appendNumber(n, to);
            to += final;
        };
        auto cost = [](int n) { return 3 + (n == 1 ? 0 : n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 6); };
        if (row == curRow_ + 1) {
            step += "\x1b" "D";  // index: one row down; the cursor is above the last row, so it never scrolls
        } else if (row == curRow_ - 1) {
            step += "\x1b" "M";  // reverse index: one row up, from below the first row
        } else if (row != curRow_) {
            const int rel = row - curRow_;
            const int relCost = cost(rel > 0 ? rel : -rel);
            if (cost(row + 1) < relCost) csi(row + 1, 'd', step);
            else csi(rel > 0 ? rel : -rel, rel > 0 ? 'B' : 'A', step);
        }
        if (col > curCol_) {
            csi(col - curCol_, 'C', step);
        } else if (col < curCol_) {
            const int back = cost(curCol_ - col), absolute = cost(col + 1), home = col == 0 ? 1 : 1 + cost(col);
            if (curCol_ - col < 3) {
                step.append(static_cast<std::size_t>(curCol_ - col), '\b');
            } else if (home <= back && home <= absolute) {
                step += '\r';
                if (col > 0) csi(col, 'C', step);
            } else if (back <= absolute) {
                csi(curCol_ - col, 'D', step);
            } else {
                csi(col + 1, 'G', step);
            }
        }
        if (step.size() < best.size()) best.swap(step);
    }
    out += best;
    curRow_ = row;
    curCol_ = col;
}

void CellEncoder::setColors(const Cell& c, std::string& out) {
    const bool fgChange = c.fg != kAnyColor && c.fg != fg_;
    const bool bgChange = c.bg != kAnyColor && c.bg != bg_;
    if (!fgChange && !bgChange) return;
    out += "\x1b[";
    auto color = [&](int n, bool background) {
        switch (depth_) {
            case ColorDepth::ansi16:
                appendNumber((n >= 8 ? (background ? 100 : 90) : (background ? 40 : 30)) + kAnsi[n & 7], out);
                break;
            case ColorDepth::indexed256:
                out += background ? "48;5;" : "38;5;";
                appendNumber(nearest256(kPalette[n]), out);
                break;
            case ColorDepth::truecolor:
                out += background ? "48;2;" : "38;2;";
                appendNumber((kPalette[n] >> 16) & 255, out);
                out += ';';
                appendNumber((kPalette[n] >> 8) & 255, out);
                out += ';';
                appendNumber(kPalette[n] & 255, out);
                break;
        }
    };
    if (fgChange) {
        color(c.fg, false);
        fg_ = c.fg;
    }
    if (bgChange) {
        if (fgChange) out += ';';
        color(c.bg, true);
        bg_ = c.bg;
    }
    out += 'm';
}

void CellEncoder::put(const Cell& c, std::string& out) {
    setColors(c, out);
    appendUtf8(c.ch, out);
    // Autowrap is off: at the last column the cursor stays put, but some
    // terminals keep a pending wrap, so its place is taken as unknown.
    curCol_ = curCol_ + 1 >= cols_ ? -1 : curCol_ + 1;
    if (curCol_ < 0) curRow_ = -1;
}

void CellEncoder::assumeBlank(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    sent_.assign(static_cast<std::size_t>(cols) * rows, Cell{});
    curCol_ = curRow_ = -1;
    fg_ = bg_ = -1;
}

void CellEncoder::encode(const CellGrid& grid, std::string& out) {
    const Layout& l = grid.layout();
    const std::vector<Cell>& cells = grid.cells();
    const bool full = sent_.size() != cells.size() || cols_ != l.cols || rows_ != l.rows;
    if (full) {
        cols_ = l.cols;
        rows_ = l.rows;
        curCol_ = curRow_ = -1;
        fg_ = bg_ = -1;
        out += "\x1b[0m";
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < cols_; ++c) {
                moveTo(c, r, out);
                put(cells[static_cast<std::size_t>(r) * cols_ + c], out);
            }
        sent_ = cells;
        return;
    }
    changed_.clear();
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (!(sent_[i] == cells[i])) changed_.push_back(static_cast<int>(i));
    // In reading order, and colour by colour (each colour in reading order):
    // where stars and lines of many colours sit side by side a colour change
    // can cost more than a jump. Whichever is shorter goes out.
    const Cursor start = saved();
    std::string& inOrder = scratch_[0];
    std::string& byColour = scratch_[1];
    inOrder.clear();
    byColour.clear();
    sendCells(cells, inOrder);
    const Cursor afterInOrder = saved();
    restore(start);
    auto key = [&](int i) {
        const Cell& c = cells[static_cast<std::size_t>(i)];
        return (c.bg == kAnyColor ? 0 : c.bg + 1) * 17 + (c.fg == kAnyColor ? 0 : c.fg + 1);
    };
    std::stable_sort(changed_.begin(), changed_.end(), [&](int x, int y) { return key(x) < key(y); });
    sendCells(cells, byColour);
    if (inOrder.size() <= byColour.size()) {
        out += inOrder;
        restore(afterInOrder);
    } else {
        out += byColour;
    }
    sent_ = cells;
}

}  // namespace demo3d::display::term
