// The diff encoder. Changed cells go out in the cheapest of a few orders;
// between two on a row it either rewrites the few cells in between (when
// they need no colour change) or jumps, the shortest way.
#include "display/backends/terminal/encode.h"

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
    if (t == "linux" || t.starts_with("linux-")) return ColorDepth::console;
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

namespace {

int digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5; }
// CSI n F, with n left out when it is 1.
int csiBytes(int n) { return 3 + (n == 1 ? 0 : digits(n)); }
void csi(int n, char final, std::string& out) {
    out += "\x1b[";
    if (n != 1) appendNumber(n, out);
    out += final;
}
int utf8Bytes(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// A cell no grid holds: what the terminal shows is not known.
constexpr Cell kUnknownCell{static_cast<char32_t>(-1), 0, 0};

// One way of moving the cursor: absolute (CUP), or a vertical then a
// horizontal step from where it is.
struct Move {
    char vertical = 0;  // 'H' absolute, 'D' index, 'M' reverse index, 'd' VPA, 'B' CUD, 'A' CUU
    int rows = 0;
    char horizontal = 0;  // 'C' CUF, '\b' backspaces, '\r' CR (then CUF), 'D' CUB, 'G' CHA
    int cols = 0;
    int bytes = 0;
};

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

void appendMove(const Move& m, std::string& out) {
    switch (m.vertical) {
        case 'H':
            out += "\x1b[";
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
            csi(m.rows, m.vertical, out);
    }
    switch (m.horizontal) {
        case '\b':
            out.append(static_cast<std::size_t>(m.cols), '\b');
            break;
        case '\r':
            out += '\r';
            if (m.cols > 0) csi(m.cols, 'C', out);
            break;
        case 0:
            break;
        default:
            csi(m.cols, m.horizontal, out);
    }
}

}  // namespace

inline int CellEncoder::colorBytes(const Cell& c) const {
    const bool fgChange = c.fg != kAnyColor && c.fg != fg_;
    const bool bgChange = c.bg != kAnyColor && c.bg != bg_;
    if (!fgChange && !bgChange) return 0;
    return 3 + (fgChange ? static_cast<int>(code_[c.fg].size()) : 0) +
           (bgChange ? static_cast<int>(code_[16 + c.bg].size()) : 0) + (fgChange && bgChange);
}

inline int CellEncoder::reach(const std::vector<Cell>& cells, int i, bool& bridge) const {
    // Cheaper to rewrite a short run of unchanged cells than to jump over it.
    constexpr int kMaxBridge = 4;
    const int r = i / cols_, c = i % cols_;
    const int jumpBytes = planMove(curCol_, curRow_, c, r).bytes;
    bridge = false;
    if (curRow_ == r && curCol_ >= 0 && c > curCol_ && c - curCol_ <= kMaxBridge) {
        const std::size_t rowBase = static_cast<std::size_t>(r) * cols_;
        int bridgeBytes = 0;
        for (int k = curCol_; k < c; ++k) {
            const Cell& same = cells[rowBase + k];
            if (!bridgeable(same)) return jumpBytes;
            bridgeBytes += charset_ == Charset::utf8 ? utf8Bytes(same.ch) : 1;
        }
        if (bridgeBytes <= jumpBytes) {
            bridge = true;
            return bridgeBytes;
        }
    }
    return jumpBytes;
}

inline bool CellEncoder::bridgeable(const Cell& c) const {
    const bool fgSame = c.fg == kAnyColor || c.fg == fg_, bgSame = c.bg == kAnyColor || c.bg == bg_;
    return fgSame && bgSame && (charset_ == Charset::utf8 || (c.ch >= 0x80) == lines_);
}

void CellEncoder::send(const std::vector<Cell>& cells, int i, std::string& out) {
    const int r = i / cols_, c = i % cols_;
    bool bridge;
    reach(cells, i, bridge);
    if (bridge) {
        const std::size_t rowBase = static_cast<std::size_t>(r) * cols_;
        for (int k = curCol_; k < c; ++k) put(cells[rowBase + k], out);
    }
    moveTo(c, r, out);
    put(cells[static_cast<std::size_t>(i)], out);
}

void CellEncoder::sendCells(const std::vector<Cell>& cells, std::string& out) {
    for (const int i : changed_) send(cells, i, out);
}

void CellEncoder::sendNearestFirst(const std::vector<Cell>& cells, std::string& out) {
    // Each time the cell that is cheapest to reach from here (moving and
    // changing colour), looking at the rows next to the cursor first: nothing
    // farther is reached in under three bytes. A blank needs no colour, so it
    // can be written on the way at any time: it waits while a cell of the
    // current colour is nearly as close, for three quarters of a colour
    // change. Costs are in quarter bytes.
    left_ = changed_;
    nearest_.clear();
    while (!left_.empty()) {
        const int wait = fg_ < 0 ? 0 : 3 * (3 + static_cast<int>(code_[fg_].size()));
        std::size_t best = 0;
        int bestCost = 1 << 30;
        auto scan = [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to && bestCost > 0; ++k) {
                const Cell& cell = cells[static_cast<std::size_t>(left_[k])];
                const int rows = std::abs(left_[k] / cols_ - curRow_);
                int cost = 4 * colorBytes(cell) + (cell.fg == kAnyColor ? wait : 0);
                if (curRow_ >= 0 && cost + 4 * (rows == 0 ? 0 : rows == 1 ? 2 : 3) >= bestCost) continue;
                bool bridge;
                cost += 4 * reach(cells, left_[k], bridge);
                if (cost < bestCost) best = k, bestCost = cost;
            }
        };
        std::size_t near = 0, far = left_.size();
        if (curRow_ >= 0) {
            auto firstAt = [&](int row) {
                return static_cast<std::size_t>(std::lower_bound(left_.begin(), left_.end(), row * cols_) -
                                                left_.begin());
            };
            near = firstAt(curRow_ - 1);
            far = firstAt(curRow_ + 2);
        }
        scan(near, far);
        if (bestCost > 4 * 3) {
            scan(0, near);
            scan(far, left_.size());
        }
        send(cells, left_[best], out);
        nearest_.push_back(left_[best]);
        left_.erase(left_.begin() + static_cast<std::ptrdiff_t>(best));
    }
}

void CellEncoder::moveTo(int col, int row, std::string& out) {
    appendMove(planMove(curCol_, curRow_, col, row), out);
    curRow_ = row;
    curCol_ = col;
}

CellEncoder::CellEncoder(ColorDepth depth, Charset charset) : charset_(charset) {
    for (int n = 0; n < 16; ++n)
        for (const bool background : {false, true}) {
            std::string& code = code_[background ? 16 + n : n];
            switch (depth) {
                case ColorDepth::ansi16:
                    appendNumber((n >= 8 ? (background ? 100 : 90) : (background ? 40 : 30)) + kAnsi[n & 7], code);
                    break;
                case ColorDepth::console:
                    // A bright background is the dark one: the console has no other.
                    if (!background) code += n >= 8 ? "1;" : "22;";
                    appendNumber((background ? 40 : 30) + kAnsi[n & 7], code);
                    break;
                case ColorDepth::indexed256:
                    code += background ? "48;5;" : "38;5;";
                    appendNumber(nearest256(kPalette[n]), code);
                    break;
                case ColorDepth::truecolor:
                    code += background ? "48;2;" : "38;2;";
                    appendNumber((kPalette[n] >> 16) & 255, code);
                    code += ';';
                    appendNumber((kPalette[n] >> 8) & 255, code);
                    code += ';';
                    appendNumber(kPalette[n] & 255, code);
                    break;
            }
        }
}

void CellEncoder::setColors(const Cell& c, std::string& out) {
    const bool fgChange = c.fg != kAnyColor && c.fg != fg_;
    const bool bgChange = c.bg != kAnyColor && c.bg != bg_;
    if (!fgChange && !bgChange) return;
    out += "\x1b[";
    if (fgChange) {
        out += code_[c.fg];
        fg_ = c.fg;
    }
    if (bgChange) {
        if (fgChange) out += ';';
        out += code_[16 + c.bg];
        bg_ = c.bg;
    }
    out += 'm';
}

void CellEncoder::put(const Cell& c, std::string& out) {
    setColors(c, out);
    if (charset_ == Charset::utf8) {
        appendUtf8(c.ch, out);
    } else {
        const char line = c.ch < 0x80 ? 0 : decLineDrawing(c.ch);
        if ((line != 0) != lines_) {
            lines_ = line != 0;
            out += lines_ ? "\x1b(0" : "\x1b(B";
        }
        out += line != 0 ? line : c.ch < 0x80 ? static_cast<char>(c.ch) : '?';
    }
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

void CellEncoder::sendSome(const std::vector<Cell>& cells, const std::vector<int>& order, std::size_t room,
                           std::string& out) {
    const std::size_t base = out.size();
    bool any = false;
    for (const int i : order) {
        const Cursor before = saved();
        const std::size_t mark = out.size();
        send(cells, i, out);
        if (any && out.size() - base > room) {
            out.resize(mark);
            restore(before);
            return;
        }
        any = true;
        sent_[static_cast<std::size_t>(i)] = cells[static_cast<std::size_t>(i)];
        resume_ = static_cast<std::size_t>(i) + 1 < cells.size() ? static_cast<std::size_t>(i) + 1 : 0;
    }
}

bool CellEncoder::encode(const CellGrid& grid, std::string& out, std::size_t budget) {
    const Layout& l = grid.layout();
    const std::vector<Cell>& cells = grid.cells();
    const std::size_t begin = out.size();
    if (sent_.size() != cells.size() || cols_ != l.cols || rows_ != l.rows) {
        // The whole screen: every cell differs from one the terminal is not known to show.
        cols_ = l.cols;
        rows_ = l.rows;
        curCol_ = curRow_ = -1;
        fg_ = bg_ = -1;
        sent_.assign(cells.size(), kUnknownCell);
        resume_ = 0;
        out += "\x1b[0m";
        if (charset_ == Charset::ascii) {
            out += "\x1b(B";
            lines_ = false;
        }
    }
    changed_.clear();
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (!(sent_[i] == cells[i])) changed_.push_back(static_cast<int>(i));
    if (changed_.empty()) {
        resume_ = 0;
        return true;
    }
    const std::size_t used = out.size() - begin;
    const std::size_t room = budget == kNoBudget ? kNoBudget : budget - std::min(budget, used);
    const Cursor start = saved();
    // Going on with the same screen (a page, say), the rest is sent in the
    // shortest order; a screen that changes from piece to piece is sent in
    // reading order from where the last piece stopped, or a part of it that
    // keeps changing could come first every time and the rest never.
    const bool same = cells == target_;
    target_ = cells;
    // Every cell takes a byte at least: more cells than that cannot fit.
    if (changed_.size() <= room || same) {
        // In reading order, colour by colour (each colour in reading order) and
        // nearest first: where stars and lines of many colours sit side by side
        // a colour change can cost more than a jump, and the other way round.
        // Whichever is shortest goes out.
        Cursor after[3];
        for (std::string& s : scratch_) s.clear();
        sendCells(cells, scratch_[0]);
        after[0] = saved();
        restore(start);
        auto key = [&](int i) {
            const Cell& c = cells[static_cast<std::size_t>(i)];
            return (c.bg == kAnyColor ? 0 : c.bg + 1) * 17 + (c.fg == kAnyColor ? 0 : c.fg + 1);
        };
        std::stable_sort(changed_.begin(), changed_.end(), [&](int x, int y) { return key(x) < key(y); });
        sendCells(cells, scratch_[1]);
        after[1] = saved();
        restore(start);
        byColour_ = changed_;
        // Nearest first takes time quadratic in the changes: not for a new page.
        constexpr std::size_t kMaxNearest = 1000;
        const int orders = changed_.size() <= kMaxNearest ? 3 : 2;
        std::sort(changed_.begin(), changed_.end());
        if (orders == 3) {
            sendNearestFirst(cells, scratch_[2]);
            after[2] = saved();
            restore(start);
        }
        int pick = 0;
        for (int k = 1; k < orders; ++k)
            if (scratch_[k].size() < scratch_[pick].size()) pick = k;
        if (scratch_[pick].size() <= room) {
            out += scratch_[pick];
            restore(after[pick]);
            sent_ = cells;
            resume_ = 0;
            return true;
        }
        if (same) {
            sendSome(cells, pick == 0 ? changed_ : pick == 1 ? byColour_ : nearest_, room, out);
            return false;
        }
    }
    std::rotate(changed_.begin(), std::lower_bound(changed_.begin(), changed_.end(), static_cast<int>(resume_)),
                changed_.end());
    sendSome(cells, changed_, room, out);
    return false;
}

char decLineDrawing(char32_t c) {
    switch (c) {
        case U'\u2500':
            return 'q';
        case U'\u2502':
            return 'x';
        case U'\u250C':
            return 'l';
        case U'\u2510':
            return 'k';
        case U'\u2514':
            return 'm';
        case U'\u2518':
            return 'j';
        case U'\u251C':
            return 't';
        case U'\u2524':
            return 'u';
        case U'\u252C':
            return 'w';
        case U'\u2534':
            return 'v';
        case U'\u253C':
            return 'n';
        default:
            return 0;
    }
}

}  // namespace demo3d::display::term
