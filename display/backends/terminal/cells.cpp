// Building the cell grid. Pixels are counted per sub-cell over exact pixel
// ranges, never sampled, so that one-pixel stars and lines survive any scale.
#include "display/backends/terminal/cells.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace demo3d::display::term {

void splitRange(int pixels, int parts, std::vector<int>& start) {
    start.resize(static_cast<std::size_t>(parts) + 1);
    for (int i = 0; i <= parts; ++i) start[i] = static_cast<int>(static_cast<long long>(i) * pixels / parts);
}

namespace {

// Brightness of each palette colour, to settle ties.
int brightness(int c) {
    static const std::array<int, 16> table = [] {
        std::array<int, 16> t{};
        for (int i = 0; i < 16; ++i) {
            const std::uint32_t rgb = kPalette[i];
            t[i] = 2 * static_cast<int>((rgb >> 16) & 255) + 5 * static_cast<int>((rgb >> 8) & 255) +
                   static_cast<int>(rgb & 255);
        }
        return t;
    }();
    return table[c];
}

// Two colours for four quarters: a quarter in neither takes the lit one, so a
// thin line crossing a busy cell is thickened rather than lost.
Cell quadrantCell(const std::uint8_t q[4]) {
    std::array<int, 16> count{};
    for (int i = 0; i < 4; ++i) ++count[q[i]];
    std::uint8_t first = 0, second = 0;
    int firstCount = -1, secondCount = -1;
    for (int c = 15; c >= 0; --c) {
        if (count[c] == 0) continue;
        if (count[c] > firstCount) {
            second = first;
            secondCount = firstCount;
            first = static_cast<std::uint8_t>(c);
            firstCount = count[c];
        } else if (count[c] > secondCount) {
            second = static_cast<std::uint8_t>(c);
            secondCount = count[c];
        }
    }
    if (secondCount <= 0) return Cell{U' ', kAnyColor, first};
    // Black, where present, is the background; otherwise the larger share is.
    std::uint8_t bg = second == 0 ? second : first;
    std::uint8_t fg = bg == first ? second : first;
    unsigned bits = 0;
    for (int i = 0; i < 4; ++i)
        if (q[i] != bg) bits |= 1u << i;
    return Cell{quadrant(bits), fg, bg};
}

}  // namespace

// The rarest lit colour: the finest detail (a one-pixel outline beside a
// filled band, a star beside a line) is what a coarse cell would lose first.
std::uint8_t rarestLit(const std::array<int, 16>& count) {
    std::uint8_t best = 0;
    for (int c = 1; c < 16; ++c) {
        if (count[c] == 0) continue;
        if (best == 0 || count[c] < count[best] || (count[c] == count[best] && brightness(c) > brightness(best)))
            best = static_cast<std::uint8_t>(c);
    }
    return best;
}

char32_t quadrant(unsigned bits) {
    static constexpr char32_t kSymbols[16] = {
        U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
        U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588',
    };
    return kSymbols[bits & 15];
}

Layout fitPicture(int cols, int rows, double cellAspect) {
    Layout l;
    l.cols = std::max(cols, 1);
    l.rows = std::max(rows, 1);
    if (!(cellAspect > 0.1 && cellAspect < 10)) cellAspect = 2.0;
    // 4:3 on the glass: width in cells = height in cells * aspect * 4/3.
    int width = static_cast<int>(std::lround(l.rows * cellAspect * 4.0 / 3.0));
    int height = l.rows;
    if (width > l.cols) {
        width = l.cols;
        height = static_cast<int>(std::lround(l.cols * 3.0 / 4.0 / cellAspect));
    }
    l.width = std::clamp(width, 1, l.cols);
    l.height = std::clamp(height, 1, l.rows);
    l.left = (l.cols - l.width) / 2;
    l.top = (l.rows - l.height) / 2;
    return l;
}

void CellGrid::build(const Framebuffer& fb, const Layout& layout, Dots dots, Glyphs glyphs, bool page) {
    layout_ = layout;
    cells_.assign(static_cast<std::size_t>(layout.cols) * layout.rows, Cell{});
    const int w = fb.width(), h = fb.height();

    const std::uint8_t* pixels = fb.pixels().data();
    std::optional<Frame> frame;
    std::vector<Rule> rules;
    if (!fb.texts().empty()) {
        masked_ = fb.pixels();
        for (const TextRun& t : fb.texts()) {
            const Coord x0 = std::max<Coord>(t.left, 0), y0 = std::max<Coord>(t.top, 0);
            const Coord x1 = std::min<Coord>(t.left + 8 * static_cast<Coord>(t.text.size()), w);
            const Coord y1 = std::min<Coord>(t.top + 8, h);
            for (Coord y = y0; y < y1; ++y)
                std::fill(masked_.begin() + y * w + x0, masked_.begin() + y * w + std::max(x0, x1), 0);
        }
        // A page: its frame and rules are drawn as lines, not dots.
        if (page) {
            frame = findFrame(fb);
            if (frame) maskFrame(*frame, w, h, masked_.data());
            rules = takeRules(w, h, masked_.data());
        }
        pixels = masked_.data();
    }

    if (glyphs != Glyphs::unicode) {
        braille_.build(pixels, w, h, layout, cells_);
        for (Cell& c : cells_)
            if (c.ch >= U'\u2800' && c.ch <= U'\u28FF') c.ch = static_cast<char32_t>(asciiArt(c.ch - U'\u2800'));
    } else if (dots == Dots::braille) {
        braille_.build(pixels, w, h, layout, cells_);
    } else {
        buildQuadrants(pixels, w, h);
    }
    int firstRow = 0, lastRow = layout.rows - 1;
    if (frame && layout.width >= 2 && layout.height >= 2) {
        drawFrame(*frame, layout, cells_, glyphs);
        firstRow = layout.top + 1;
        lastRow = layout.top + layout.height - 2;
    }
    placeTexts(fb, rules, firstRow, lastRow, glyphs == Glyphs::ascii ? U'-' : U'\u2500');
}

int CellGrid::ruleRow(const Rule& rule, int fbHeight) const {
    const Layout& l = layout_;
    int row = l.top + static_cast<int>(std::floor(rule.y * static_cast<double>(l.height) / fbHeight));
    const auto below = std::lower_bound(placed_.begin(), placed_.end(), std::pair<double, int>{rule.y, -1});
    if (below != placed_.begin() && below != placed_.end()) {
        const auto above = below - 1;
        const double f = (rule.y - above->first) / (below->first - above->first);
        row = above->second + static_cast<int>(std::lround(f * (below->second - above->second)));
    }
    return std::clamp(row, firstRow_, lastRow_);
}

void CellGrid::keepRows(const std::vector<std::uint8_t>& keep) {
    for (int r = 0; r < layout_.rows; ++r)
        if (!keep[r]) std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(r) * layout_.cols, layout_.cols, Cell{});
}

void CellGrid::buildQuadrants(const std::uint8_t* pixels, int w, int h) {
    const Layout& layout = layout_;
    const int subW = layout.width * 2, subH = layout.height * 2;
    splitRange(w, subW, colStart_);
    splitRange(h, subH, rowStart_);
    sub_.assign(static_cast<std::size_t>(subW) * subH, 0);
    colOr_.resize(static_cast<std::size_t>(w));
    for (int sy = 0; sy < subH; ++sy) {
        const int y0 = rowStart_[sy], y1 = rangeEnd(rowStart_, sy);
        // Most of the screen is black: or the band's rows together first (this
        // vectorises) and count only where something is lit.
        orRows(pixels, w, y0, y1, colOr_.data());
        for (int sx = 0; sx < subW; ++sx) {
            const int x0 = colStart_[sx], x1 = rangeEnd(colStart_, sx);
            std::uint8_t any = 0;
            for (int x = x0; x < x1; ++x) any |= colOr_[x];
            if (any == 0) continue;
            // Usually one lit colour only; count only when there are more.
            std::uint8_t one = 0;
            bool several = false;
            for (int y = y0; y < y1 && !several; ++y) {
                const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * w;
                for (int x = x0; x < x1; ++x) {
                    const std::uint8_t p = row[x];
                    if (p == 0 || p == one) continue;
                    if (one != 0) several = true;
                    one = p;
                }
            }
            if (several) {
                std::array<int, 16> count{};
                for (int y = y0; y < y1; ++y) {
                    const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * w;
                    for (int x = x0; x < x1; ++x) ++count[row[x] & 15];
                }
                one = rarestLit(count);
            }
            sub_[static_cast<std::size_t>(sy) * subW + sx] = one;
        }
    }

    for (int r = 0; r < layout.height; ++r) {
        const std::uint8_t* top = &sub_[static_cast<std::size_t>(2 * r) * subW];
        const std::uint8_t* bottom = top + subW;
        Cell* out = &cells_[static_cast<std::size_t>(layout.top + r) * layout.cols + layout.left];
        for (int c = 0; c < layout.width; ++c) {
            const std::uint8_t q[4] = {top[2 * c], top[2 * c + 1], bottom[2 * c], bottom[2 * c + 1]};
            if ((q[0] | q[1] | q[2] | q[3]) != 0) out[c] = quadrantCell(q);
        }
    }
}

void CellGrid::placeTexts(const Framebuffer& fb, const std::vector<Rule>& rules, int firstRow, int lastRow,
                          char32_t ruleChar) {
    const Layout& l = layout_;
    textsFit_ = true;
    // Columns already taken on each row, so that texts that fall on one row
    // at a small size move to the next free row instead of overwriting.
    std::vector<std::vector<std::pair<int, int>>> taken(static_cast<std::size_t>(l.rows));
    auto isFree = [&](int row, int c0, int c1) {
        for (auto [a, b] : taken[row])
            if (c0 < b && a < c1) return false;
        return true;
    };
    const std::vector<TextRun>& texts = fb.texts();
    const std::vector<int> wanted = textRows(texts, l, fb.height(), firstRow, lastRow);
    // Where each text went, by its centre in pixels, for the rules.
    placed_.clear();
    firstRow_ = firstRow, lastRow_ = lastRow;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const TextRun& t = texts[k];
        const int n = static_cast<int>(t.text.size());
        if (n == 0) continue;
        // Centres: the glyph box spans 8n x 8 pixels from (left, top).
        const double cx = static_cast<double>(t.left) + 4.0 * n;
        const int row = wanted[k];
        const int c0 = l.left + static_cast<int>(std::lround(cx * l.width / fb.width() - n / 2.0));
        const int c1 = c0 + n;
        int chosen = -1;
        for (int d = 0; d <= lastRow - firstRow && chosen < 0; ++d) {
            for (int r : {row + d, row - d}) {
                if (r >= firstRow && r <= lastRow && isFree(r, c0, c1)) {
                    chosen = r;
                    break;
                }
            }
        }
        if (chosen < 0) {
            textsFit_ = false;
            continue;
        }
        // Off its own row, it lies where something else of the page was.
        const bool inside =
            chosen == row && chosen > l.top && chosen < l.top + l.height - 1 && c0 > l.left && c1 < l.left + l.width;
        textsFit_ = textsFit_ && (inside || t.text.find_first_not_of(' ') == std::string::npos);
        taken[chosen].emplace_back(c0, c1);
        placed_.emplace_back(static_cast<double>(t.top) + 4.0, chosen);
        for (int i = 0; i < n; ++i) {
            const int c = c0 + i;
            if (c < 0 || c >= l.cols) continue;
            const unsigned char ch = static_cast<unsigned char>(t.text[i]);
            Cell& cell = cells_[static_cast<std::size_t>(chosen) * l.cols + c];
            if (ch == ' ') {
                cell = Cell{U' ', kAnyColor, 0};
            } else {
                cell = Cell{ch > 0x20 && ch < 0x7F ? char32_t{ch} : U'?', t.color, 0};
            }
        }
    }
    std::sort(placed_.begin(), placed_.end());
    for (const Rule& rule : rules) {
        const int row = ruleRow(rule, fb.height());
        const int c0 = l.left + static_cast<int>(std::floor(rule.x0 * static_cast<double>(l.width) / fb.width()));
        const int c1 = l.left + static_cast<int>(std::floor(rule.x1 * static_cast<double>(l.width) / fb.width()));
        for (int c = std::max(c0, 0); c <= c1 && c < l.cols; ++c) {
            if (isFree(row, c, c + 1))
                cells_[static_cast<std::size_t>(row) * l.cols + c] = Cell{ruleChar, rule.color, 0};
            else
                textsFit_ = false;
        }
    }
}

}  // namespace demo3d::display::term
