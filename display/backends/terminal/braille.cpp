// Braille cells from the screen. A one-pixel line lights one dot per pixel
// slice it crosses, so it stays one dot wide and connected at any size.
#include "display/backends/terminal/braille.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace demo3d::display::term {

unsigned brailleBit(int col, int row) {
    static constexpr unsigned kLeft[4] = {0x01, 0x02, 0x04, 0x40};
    static constexpr unsigned kRight[4] = {0x08, 0x10, 0x20, 0x80};
    return (col == 0 ? kLeft : kRight)[row & 3];
}

char asciiArt(unsigned bits) {
    // Each character and the dots it looks like, rows top down, left and right
    // dot of each row: "#." is the left one lit. Dots lit that no pattern
    // matches exactly take the character of the nearest pattern (the fewest
    // dots to change), the earlier one on a tie.
    struct Art {
        char ch;
        const char* dots;
    };
    static constexpr Art kArt[] = {
        {' ', "........"},  {'.', "......#."},  {'.', ".......#"},  {'.', "....#..."},  {'.', ".....#.."},
        {'.', "..#....."},  {'.', "...#...."},  {'\'', "#......."}, {'\'', ".#......"}, {'-', "..##...."},
        {'-', "....##.."},  {'-', "##......"},  {'_', "......##"},  {'|', "#.#.#.#."},  {'|', ".#.#.#.#"},
        {'|', "#.#.#..."},  {'|', ".#.#.#.."},  {'|', "..#.#.#."},  {'|', "...#.#.#"},  {'/', ".#.##.#."},
        {'/', ".##....."},  {'/', "...##..."},  {'/', ".....##."},  {'\\', "#.#..#.#"}, {'\\', "#..#...."},
        {'\\', "..#..#.."}, {'\\', "....#..#"}, {'#', "########"},
    };
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (unsigned b = 0; b < 256; ++b) {
            int best = 99;
            for (const Art& a : kArt) {
                unsigned pattern = 0;
                for (int i = 0; i < 8; ++i)
                    if (a.dots[i] == '#') pattern |= brailleBit(i & 1, i / 2);
                const int d = __builtin_popcount(pattern ^ b);
                if (d < best) best = d, t[b] = a.ch;
            }
        }
        return t;
    }();
    return table[bits & 0xFF];
}

void Slices::cut(int pixels, int parts) {
    begin.resize(static_cast<std::size_t>(parts));
    end.resize(static_cast<std::size_t>(parts));
    // The first pixel p of slice i: the least p with (p + 1/2) >= i * pixels / parts.
    auto first = [&](long long i) {
        const long long num = 2 * i * pixels - parts, den = 2LL * parts;
        return static_cast<int>(num <= 0 ? 0 : (num + den - 1) / den);
    };
    for (int i = 0; i < parts; ++i) {
        begin[i] = first(i);
        end[i] = first(i + 1);
        if (end[i] <= begin[i]) {
            begin[i] = std::min(static_cast<int>((2LL * i + 1) * pixels / (2LL * parts)), pixels - 1);
            end[i] = begin[i] + 1;
        }
    }
}

void BrailleBuilder::build(const std::uint8_t* pixels, int w, int h, const Layout& layout, std::vector<Cell>& cells) {
    cols_.cut(w, layout.width * 2);
    rows_.cut(h, layout.height * 4);
    colOr_.resize(static_cast<std::size_t>(w));
    bits_.resize(static_cast<std::size_t>(layout.width));
    for (int r = 0; r < layout.height; ++r) {
        std::fill(bits_.begin(), bits_.end(), 0);
        bool anyLit = false;
        for (int dr = 0; dr < 4; ++dr) {
            const int y0 = rows_.begin[4 * r + dr], y1 = rows_.end[4 * r + dr];
            // Most of the screen is black: or the slice's rows together first
            // (this vectorises) and look at single dots only where it is lit.
            orRows(pixels, w, y0, y1, colOr_.data());
            bool lit = false;
            for (int x = 0; x + 8 <= w && !lit; x += 8) {
                std::uint64_t a;
                std::memcpy(&a, &colOr_[x], 8);
                lit = a != 0;
            }
            for (int x = w & ~7; x < w && !lit; ++x) lit = colOr_[x] != 0;
            if (!lit) continue;
            anyLit = true;
            for (int dc = 0; dc < layout.width * 2; ++dc) {
                std::uint8_t any = 0;
                for (int x = cols_.begin[dc]; x < cols_.end[dc]; ++x) any |= colOr_[x];
                if (any != 0) bits_[dc / 2] |= static_cast<std::uint8_t>(brailleBit(dc & 1, dr));
            }
        }
        if (!anyLit) continue;
        Cell* out = &cells[static_cast<std::size_t>(layout.top + r) * layout.cols + layout.left];
        const int y0 = rows_.begin[4 * r], y1 = rows_.end[4 * r + 3];
        for (int c = 0; c < layout.width; ++c) {
            if (bits_[c] == 0) continue;
            const int x0 = cols_.begin[2 * c], x1 = cols_.end[2 * c + 1];
            std::array<int, 16> count{};
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * w;
                for (int x = x0; x < x1; ++x) ++count[row[x] & 15];
            }
            out[c] = Cell{braille(bits_[c]), rarestLit(count), 0};
        }
    }
}

}  // namespace demo3d::display::term
