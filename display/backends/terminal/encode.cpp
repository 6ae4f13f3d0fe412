// The diff encoder. Changed cells go out in the cheapest of a few orders;
// between two on a row it either rewrites the few cells in between (when
// they need no colour change) or jumps, the shortest way.
#include "display/backends/terminal/encode.h"

#include <algorithm>
#include <cstdlib>

#include "display/backends/terminal/cursor.h"

namespace demo3d::display::term {

namespace {

// A cell no grid holds: what the terminal shows is not known.
constexpr Cell kUnknownCell{static_cast<char32_t>(-1), 0, 0};

}  // namespace

inline bool CellEncoder::fgChanges(const Cell& c) const { return c.fg != kAnyColor && sameCode_[c.fg] != fg_; }
inline bool CellEncoder::bgChanges(const Cell& c) const {
    return backgrounds_ && c.bg != kAnyColor && sameCode_[16 + c.bg] != bg_;
}

inline int CellEncoder::colorBytes(const Cell& c) const {
    const bool fgChange = fgChanges(c), bgChange = bgChanges(c);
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
    return !fgChanges(c) && !bgChanges(c) && (charset_ == Charset::utf8 || (c.ch >= 0x80) == lines_);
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

CellEncoder::CellEncoder(ColorDepth depth, Charset charset)
    : charset_(charset), backgrounds_(depth != ColorDepth::monochrome) {
    for (int n = 0; n < 16; ++n) {
        code_[n] = sgrCode(depth, n, false);
        code_[16 + n] = sgrCode(depth, n, true);
    }
    // Colours the terminal shows alike are one: no code is sent between them.
    for (int i = 0; i < 32; ++i) {
        const int first = i < 16 ? 0 : 16;
        sameCode_[i] = i - first;
        for (int k = first; k < i; ++k)
            if (code_[k] == code_[i]) {
                sameCode_[i] = k - first;
                break;
            }
    }
}

void CellEncoder::setColors(const Cell& c, std::string& out) {
    const bool fgChange = fgChanges(c), bgChange = bgChanges(c);
    if (!fgChange && !bgChange) return;
    out += "\x1b[";
    if (fgChange) {
        out += code_[c.fg];
        fg_ = sameCode_[c.fg];
    }
    if (bgChange) {
        if (fgChange) out += ';';
        out += code_[16 + c.bg];
        bg_ = sameCode_[16 + c.bg];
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

}  // namespace demo3d::display::term
