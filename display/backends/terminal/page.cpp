// Frames, rules and text rows of pages.
#include "display/backends/terminal/page.h"

#include <algorithm>
#include <cmath>

namespace demo3d::display::term {

namespace {

// Distance of (x, y) from the nearest edge of a w x h screen.
int edgeDistance(int x, int y, int w, int h) { return std::min({x, y, w - 1 - x, h - 1 - y}); }

}  // namespace

// Reads the three colours along the diagonal from the top left corner, then checks them against
// every pixel up to gap in from the edges. What lies further inside is not looked at, so a page
// may hold anything there.
std::optional<Frame> findFrame(const Framebuffer& fb) {
    const int w = fb.width(), h = fb.height();
    if (w < 8 || h < 8) return std::nullopt;
    Frame f;
    f.outer = fb.at(0, 0);
    f.band = fb.at(1, 1);
    int gap = 1;
    while (gap < std::min(w, h) / 4 && fb.at(gap, gap) == f.band) ++gap;
    f.gap = gap;
    f.inner = fb.at(gap, gap);
    // Colour 0 counts as blank, so no part of a frame may have it. A diagonal walk that hits its
    // limit while still on the band leaves inner equal to band and is refused here. The size test
    // also makes the jump over the inside below go forward; without it that loop might never end.
    if (f.outer == 0 || f.band == 0 || f.inner == 0 || f.band == f.outer || f.band == f.inner || gap < 2 ||
        2 * gap + 2 >= std::min(w, h))
        return std::nullopt;
    auto expected = [&](int d) { return d == 0 ? f.outer : d < gap ? f.band : f.inner; };
    for (int y = 0; y < h; ++y) {
        const bool edgeRow = y <= gap || y >= h - 1 - gap;
        for (int x = 0; x < w; ++x) {
            // With w = 100 and gap = 4, a middle row checks x = 0 to 4, then 95 to 99.
            if (!edgeRow && x == gap + 1) x = w - 1 - gap;  // skip the inside
            if (fb.at(x, y) != expected(edgeDistance(x, y, w, h))) return std::nullopt;
        }
    }
    return f;
}

// Clears gap + 1 pixels from each edge: the outline, the band and the first inner pixel.
void maskFrame(const Frame& frame, int w, int h, std::uint8_t* pixels) {
    const int g = frame.gap;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = pixels + static_cast<std::size_t>(y) * w;
        if (y <= g || y >= h - 1 - g) {
            std::fill(row, row + w, 0);
        } else {
            std::fill(row, row + g + 1, 0);
            std::fill(row + w - 1 - g, row + w, 0);
        }
    }
}

void drawFrame(const Frame& frame, const Layout& l, std::vector<Cell>& cells, Glyphs glyphs) {
    if (l.width < 2 || l.height < 2) return;
    // Double lines on the band's colour: the two outlines with the band
    // between them, alike on every side and joined at the corners.
    // Horizontal, vertical, then the corners clockwise from the top left.
    static constexpr char32_t kDouble[] = {U'\u2550', U'\u2551', U'\u2554', U'\u2557', U'\u255D', U'\u255A'};
    static constexpr char32_t kSingle[] = {U'\u2500', U'\u2502', U'\u250C', U'\u2510', U'\u2518', U'\u2514'};
    static constexpr char32_t kAscii[] = {U'=', U'|', U'+', U'+', U'+', U'+'};
    const char32_t* g = glyphs == Glyphs::lines ? kSingle : glyphs == Glyphs::ascii ? kAscii : kDouble;
    // c and r count from the layout's top left corner, but cells is indexed by the full grid
    // width, l.cols, and must already have room for the box.
    auto put = [&](int c, int r, char32_t ch) {
        cells[static_cast<std::size_t>(l.top + r) * l.cols + l.left + c] = Cell{ch, frame.outer, frame.band};
    };
    const int right = l.width - 1, bottom = l.height - 1;
    for (int c = 1; c < right; ++c) put(c, 0, g[0]), put(c, bottom, g[0]);
    for (int r = 1; r < bottom; ++r) put(0, r, g[1]), put(right, r, g[1]);
    put(0, 0, g[2]);
    put(right, 0, g[3]);
    put(right, bottom, g[4]);
    put(0, bottom, g[5]);
}

// Erases each rule it returns from pixels. Of two equal runs on adjoining rows neither is taken:
// the upper stays because of the lower, and so still blocks it.
std::vector<Rule> takeRules(int w, int h, std::uint8_t* pixels) {
    // Long enough to be a rule rather than part of a drawing.
    constexpr int kMinLength = 32;
    std::vector<Rule> rules;
    auto at = [&](int x, int y) {
        // Rows off the screen read as blank, so a rule may lie on the first or last row.
        return y < 0 || y >= h ? std::uint8_t{0} : pixels[static_cast<std::size_t>(y) * w + x];
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w;) {
            const std::uint8_t c = at(x, y);
            int end = x + 1;
            while (end < w && at(end, y) == c) ++end;
            bool thin = c != 0 && end - x >= kMinLength;
            for (int k = x; k < end && thin; ++k) thin = at(k, y - 1) == 0 && at(k, y + 1) == 0;
            if (thin) {
                // Both ends are inclusive: 32 pixels from x = 10 are stored as 10 and 41.
                rules.push_back(Rule{x, end - 1, y, c});
                std::fill(pixels + static_cast<std::size_t>(y) * w + x, pixels + static_cast<std::size_t>(y) * w + end,
                          0);
            }
            x = end;
        }
    }
    return rules;
}

std::vector<int> textRows(const std::vector<TextRun>& texts, const Layout& l, int fbHeight, int firstRow, int lastRow) {
    std::vector<int> rows(texts.size());
    const double rowsPerPixel = static_cast<double>(l.height) / fbHeight;
    for (std::size_t i = 0; i < texts.size();) {
        // The block that starts here: same left edge and length, one pitch.
        std::size_t n = 1;
        // A pitch of zero or less leaves this text a block of its own.
        const int pitch = i + 1 < texts.size() ? texts[i + 1].top - texts[i].top : 0;
        auto alike = [&](const TextRun& a, const TextRun& b) {
            return a.left == b.left && a.text.size() == b.text.size() && b.top - a.top == pitch;
        };
        if (pitch > 0)
            while (i + n < texts.size() && alike(texts[i + n - 1], texts[i + n])) ++n;
        // Rows as a continuous coordinate: row r spans [r, r + 1).
        const double first = (texts[i].top + 4.0) * rowsPerPixel;
        const double spread = n > 1 ? static_cast<double>(pitch) * rowsPerPixel : 0.0;
        int step = std::max(1, static_cast<int>(std::lround(spread)));
        const int span = lastRow - firstRow;
        while (step > 1 && static_cast<int>(n - 1) * step > span) --step;
        const double centre = first + spread * static_cast<double>(n - 1) / 2.0;
        // Centring shares the rounding error between both ends of the block. With 0.125 rows a
        // pixel, l.top = 0 and tops 100, 112 and 124, first is 13, spread 1.5, step 2 and centre
        // 14.5, giving rows 12, 14 and 16.
        int start = l.top + static_cast<int>(std::floor(centre - step * static_cast<double>(n - 1) / 2.0));
        // The inner max keeps the upper bound from falling below firstRow, which std::clamp does
        // not allow. A block too long even at step 1 starts at firstRow and runs past lastRow.
        start = std::clamp(start, firstRow, std::max(firstRow, lastRow - static_cast<int>(n - 1) * step));
        for (std::size_t k = 0; k < n; ++k) rows[i + k] = start + static_cast<int>(k) * step;
        i += n;
    }
    return rows;
}

}  // namespace demo3d::display::term
