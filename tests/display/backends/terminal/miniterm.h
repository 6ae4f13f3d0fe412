// A tiny terminal for the painter tests: it runs what the encoder sends and
// keeps each cell's character and raw colour codes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace demo3d::display::term {

// A tiny terminal that understands what the encoder sends: CUP, CUU, CUD,
// CUF, CUB, CHA, VPA, IND, RI, CR, BS, SGR and UTF-8 text, without autowrap. Enough to check the output's meaning.
// As the Linux console (`console`), bold makes the foreground bright and
// stays on until turned off, and there are no bright backgrounds.
struct MiniTerm {
    int cols, rows;
    // Cells are stored row by row, at y * cols + x. They start as '.' with colours of -1, so a
    // cell never written differs from one where a space was drawn.
    std::vector<char32_t> ch;
    std::vector<int> fg, bg;
    // The position counts from 0, while the sequences count from 1. A current colour is -1 for the
    // default, an SGR code such as 31, or the bare number from a 256-colour sequence, so a test
    // must know which kind was sent.
    int x = 0, y = 0, curFg = -1, curBg = -1;
    bool console = false, bold = false;
    MiniTerm(int c, int r) : cols(c), rows(r), ch(c * r, U'.'), fg(c * r, -1), bg(c * r, -1) {}

    void run(const std::string& s) {
        for (std::size_t i = 0; i < s.size();) {
            if (s[i] == '\x1b' && (s[i + 1] == 'D' || s[i + 1] == 'M')) {  // index, reverse index
                // At the bottom or top row these would scroll a real screen and shift every cell,
                // which is not modelled here, so it counts as a failure.
                ASSERT_TRUE(s[i + 1] == 'D' ? y < rows - 1 : y > 0) << "would scroll";
                y += s[i + 1] == 'D' ? 1 : -1;
                i += 2;
                continue;
            }
            if (s[i] == '\x1b') {
                ASSERT_EQ(s[i + 1], '[');
                std::size_t j = i + 2;
                // Starts with one 0, so a sequence without numbers still has a first parameter: a
                // bare `m` resets, and a bare move goes one cell. "5;7" gives {5, 7}, which `H`
                // turns into row 4, column 6.
                std::vector<int> p{0};
                while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) {
                    if (s[j] == ';')
                        p.push_back(0);
                    else
                        p.back() = p.back() * 10 + (s[j] - '0');
                    ++j;
                }
                const char f = s[j];
                if (f == 'H') {
                    y = std::max(p[0], 1) - 1;
                    x = p.size() > 1 ? std::max(p[1], 1) - 1 : 0;
                } else if (f == 'C') {
                    x = std::min(x + std::max(p[0], 1), cols - 1);
                } else if (f == 'D') {
                    x = std::max(x - std::max(p[0], 1), 0);
                } else if (f == 'A') {
                    y = std::max(y - std::max(p[0], 1), 0);
                } else if (f == 'B') {
                    y = std::min(y + std::max(p[0], 1), rows - 1);
                } else if (f == 'G') {
                    x = std::min(std::max(p[0], 1), cols) - 1;
                } else if (f == 'd') {
                    y = std::min(std::max(p[0], 1), rows) - 1;
                } else if (f == 'm' && console) {
                    // Each code stands alone here. Extended and bright colours are reported as
                    // failures.
                    for (const int code : p) {
                        if (code == 0)
                            curFg = curBg = -1, bold = false;
                        else if (code == 1)
                            bold = true;
                        else if (code == 22)
                            bold = false;
                        else if (code >= 30 && code <= 37)
                            curFg = code;
                        else if (code >= 40 && code <= 47)
                            curBg = code;
                        else
                            ADD_FAILURE() << "no such colour code on the console: " << code;
                    }
                } else if (f == 'm') {
                    for (std::size_t k = 0; k < p.size(); ++k) {
                        if (p[k] == 0)
                            curFg = curBg = -1;
                        else if (p[k] == 38 || p[k] == 48) {
                            (p[k] == 38 ? curFg : curBg) = p[k + 2];
                            // Passes over the 5 and the n, which would otherwise be read as codes
                            // of their own.
                            k += 2;
                        } else if (p[k] >= 30 && p[k] <= 37)
                            curFg = p[k];
                        else if (p[k] >= 90 && p[k] <= 97)
                            curFg = p[k];
                        else if (p[k] >= 40 && p[k] <= 47)
                            curBg = p[k];
                        else if (p[k] >= 100 && p[k] <= 107)
                            curBg = p[k];
                    }
                } else {
                    ADD_FAILURE() << "unexpected sequence " << f;
                }
                i = j + 1;
                continue;
            }
            if (s[i] == '\r' || s[i] == '\b') {
                x = s[i] == '\r' ? 0 : std::max(x - 1, 0);
                ++i;
                continue;
            }
            // Without the cast, bytes from 0x80 up would turn negative where char is signed and
            // give a wrong code point.
            char32_t c = static_cast<unsigned char>(s[i]);
            int n = 1;
            if (c >= 0xE0) {
                // Joins 4, 6 and 6 bits of a three-byte character: E2 96 88 becomes U+2588.
                c = ((c & 15) << 12) | ((s[i + 1] & 63) << 6) | (s[i + 2] & 63);
                n = 3;
            }
            ch[y * cols + x] = c;
            // Bold is applied when the character is drawn, so it may come before or after the
            // colour: 31 is kept as 91. The default, -1, stays as it is.
            fg[y * cols + x] = console && bold && curFg >= 30 ? curFg + 60 : curFg;
            bg[y * cols + x] = curBg;
            // In the last column the cursor stays put, so another character there replaces the one
            // just drawn.
            if (x < cols - 1) ++x;
            i += n;
        }
    }
};

// Our colour number of a 16-colour SGR code (30-37, 90-97, 40-47, 100-107), or -1.
inline int colorOfAnsi(int code) {
    // ANSI numbers have red in the lowest bit and blue in the third; ours have them the other way
    // round. So 31 gives 4, and 93 gives 8 + 6 = 14.
    static constexpr int kOurs[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (code >= 30 && code <= 37) return kOurs[code - 30];
    if (code >= 40 && code <= 47) return kOurs[code - 40];
    if (code >= 90 && code <= 97) return 8 + kOurs[code - 90];
    if (code >= 100 && code <= 107) return 8 + kOurs[code - 100];
    return -1;
}

}  // namespace demo3d::display::term
