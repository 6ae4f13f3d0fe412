// Sixel pictures: the screen scaled by whole pixels, sent in bands of cell
// rows the picture's width, and only the bands that changed.
#include "display/backends/terminal/sixel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#include "display/backends/terminal/cell.h"
#include "display/backends/terminal/pixelpainter.h"
#include "display/backends/terminal/sequences.h"

namespace demo3d::display::term {

namespace {

void orRowsStrided(const std::uint8_t* rows, int width, std::size_t stride, int y0, int y1, std::uint8_t* out) {
    std::memcpy(out, rows + static_cast<std::size_t>(y0) * stride, static_cast<std::size_t>(width));
    for (int y = y0 + 1; y < y1; ++y) {
        const std::uint8_t* row = rows + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) out[x] |= row[x];
    }
}

// `n` sixels of the same bits, the short way.
void appendRun(char sixel, int n, std::string& out) {
    if (n >= 4) {
        out.push_back('!');
        appendNumber(n, out);
        out.push_back(sixel);
    } else {
        out.append(static_cast<std::size_t>(n), sixel);
    }
}

// A colour's register, defined the first time an image uses it (terminals
// may give each image registers of its own). xterm draws with another colour
// after a definition until the register is selected again on its own.
void selectColor(int c, unsigned& defined, std::string& out) {
    if (!(defined & (1u << c))) {
        defined |= 1u << c;
        out.push_back('#');
        appendNumber(c, out);
        const std::uint32_t rgb = kPalette[c];
        for (int shift : {16, 8, 0}) {
            out += shift == 16 ? ";2;" : ";";
            appendNumber((static_cast<int>((rgb >> shift) & 255) * 100 + 127) / 255, out);
        }
    }
    out.push_back('#');
    appendNumber(c, out);
}

}  // namespace

void PictureScaler::scale(const std::uint8_t* screen, int screenW, int screenH, int w, int h) {
    const std::size_t size = static_cast<std::size_t>(screenW) * screenH;
    const bool fresh = prev_.size() != size || srcW_ != screenW || srcH_ != screenH || w_ != w || h_ != h;
    if (fresh) {
        srcW_ = screenW;
        srcH_ = screenH;
        w_ = w;
        h_ = h;
        splitRange(screenW, w, colStart_);
        splitRange(screenH, h, rowStart_);
        pixels_.assign(static_cast<std::size_t>(w) * h, 0);
        prev_.assign(screen, screen + size);
        band_.resize(static_cast<std::size_t>(screenW));
    }
    srcChanged_.resize(static_cast<std::size_t>(screenH));
    for (int y = 0; y < screenH; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * screenW;
        srcChanged_[y] = fresh || std::memcmp(prev_.data() + at, screen + at, static_cast<std::size_t>(screenW)) != 0;
        if (srcChanged_[y]) std::memcpy(prev_.data() + at, screen + at, static_cast<std::size_t>(screenW));
    }
    changed_.assign(static_cast<std::size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        const int y0 = rowStart_[y], y1 = rangeEnd(rowStart_, y);
        bool any = false;
        for (int sy = y0; sy < y1 && !any; ++sy) any = srcChanged_[sy];
        if (!any) continue;
        changed_[y] = 1;
        std::uint8_t* out = pixels_.data() + static_cast<std::size_t>(y) * w;
        const std::uint8_t* src = screen + static_cast<std::size_t>(y0) * screenW;
        if (y1 - y0 == 1 && w >= screenW) {
            for (int x = 0; x < w; ++x) out[x] = src[colStart_[x]];
            continue;
        }
        // Most of the screen is black: look at single pixels only where the
        // band of screen rows is lit.
        orRows(screen, screenW, y0, y1, band_.data());
        for (int x = 0; x < w; ++x) {
            const int x0 = colStart_[x], x1 = rangeEnd(colStart_, x);
            std::uint8_t lit = 0;
            for (int sx = x0; sx < x1; ++sx) lit |= band_[sx];
            if (lit == 0 || (y1 - y0 == 1 && x1 - x0 == 1)) {
                out[x] = lit;
                continue;
            }
            std::array<int, 16> count{};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) ++count[screen[static_cast<std::size_t>(sy) * screenW + sx] & 15];
            out[x] = rarestLit(count);
        }
    }
}

void appendSixels(const std::uint8_t* rows, int width, int height, std::size_t stride, std::string& out) {
    // P2 = 0: pixels left 0 are the background, register 0, black here. The
    // raster attributes give the exact size; the far corner is set in black
    // first, for terminals that size a picture by its data. (A run all along
    // the last row crashes mlterm 3.9 in pictures over about 1,100 pixels wide.)
    out += "\x1bP0;0;0q\"1;1;";
    appendNumber(width, out);
    out.push_back(';');
    appendNumber(height, out);
    unsigned defined = 0;
    std::vector<std::uint8_t> lit(static_cast<std::size_t>(width));
    std::array<std::vector<std::uint8_t>, 16> bits;
    std::array<int, 16> first{}, last{};
    for (int sy = 0; sy < height; sy += 6) {
        const int n = std::min(6, height - sy);
        if (sy + 6 >= height) {
            selectColor(0, defined, out);
            appendRun('?', width - 1, out);
            out.push_back(static_cast<char>('?' + (1 << (n - 1))));
        }
        orRowsStrided(rows, width, stride, sy, sy + n, lit.data());
        unsigned used = 0;
        for (int x = 0; x < width; ++x) {
            if (lit[x] == 0) continue;
            for (int k = 0; k < n; ++k) {
                const int c = rows[static_cast<std::size_t>(sy + k) * stride + x] & 15;
                if (c == 0) continue;
                if (!(used & (1u << c))) {
                    used |= 1u << c;
                    if (bits[c].empty()) bits[c].assign(static_cast<std::size_t>(width), 0);
                    first[c] = x;
                }
                bits[c][x] |= static_cast<std::uint8_t>(1 << k);
                last[c] = x;
            }
        }
        for (int c = 1; c < 16; ++c) {
            if (!(used & (1u << c))) continue;
            out.push_back('$');
            selectColor(c, defined, out);
            appendRun('?', first[c], out);
            std::uint8_t* b = bits[c].data();
            for (int x = first[c]; x <= last[c];) {
                int end = x + 1;
                while (end <= last[c] && b[end] == b[x]) ++end;
                appendRun(static_cast<char>('?' + b[x]), end - x, out);
                x = end;
            }
            std::fill(b + first[c], b + last[c] + 1, 0);
        }
        if (sy + 6 < height) out.push_back('-');
    }
    out += "\x1b\\";
}

namespace {

class SixelPainter : public PixelPainter {
public:
    SixelPainter(ColorDepth depth, SixelLimits limits) : PixelPainter(depth), limits_(limits) {}

    void invalidate() override {
        PixelPainter::invalidate();
        scaler_.invalidate();
        shown_.clear();
        held_ = 0;
    }

protected:
    Layout place(const TermSize& size) const override {
        const int cw = cellWidth(size), ch = cellHeight(size);
        // A picture on the last row scrolls the screen up a line in xterm,
        // whatever its size, and one on the row above it in konsole (which
        // then shows it a row too high, and what was drawn after it a row
        // off): those two rows stay free.
        int cols = size.cols, rows = std::max(size.rows - 2, 1);
        if (limits_.maxWidth > 0) cols = std::clamp(limits_.maxWidth / cw, 1, cols);
        if (limits_.maxHeight > 0) rows = std::clamp(limits_.maxHeight / ch, 1, rows);
        Layout l = fitPicture(cols, rows, static_cast<double>(ch) / cw);
        l.left += (size.cols - cols) / 2;
        l.top += std::max(size.rows - 2 - rows, 0) / 2;
        l.cols = size.cols;
        l.rows = size.rows;
        return l;
    }

    void image(const std::uint8_t* screen, int w, int h, const Layout& layout, const TermSize& size,
               const std::vector<std::uint8_t>& textChanged, std::vector<std::uint8_t>& repainted,
               std::string& out) override {
        const int cw = cellWidth(size), ch = cellHeight(size);
        const int pw = layout.width * cw, ph = layout.height * ch;
        scaler_.scale(screen, w, h, pw, ph);
        const std::size_t area = static_cast<std::size_t>(pw) * ph;
        if (shown_.size() != area) shown_.assign(area, 0xFF);  // nothing shown yet: every cell differs
        // The cells that differ from what the terminal shows; those whose
        // texts changed were blanked, or written over, and need drawing too.
        const int cols = layout.width;
        dirty_.assign(static_cast<std::size_t>(cols) * layout.height, 0);
        for (int r = 0; r < layout.height; ++r) {
            if (textChanged[layout.top + r]) {
                std::fill_n(dirty_.begin() + static_cast<std::ptrdiff_t>(r) * cols, cols, 1);
                continue;
            }
            for (int y = r * ch; y < (r + 1) * ch; ++y) {
                if (!scaler_.changed(y) && shown_[static_cast<std::size_t>(y) * pw] != 0xFF) continue;
                const std::uint8_t* now = scaler_.row(y);
                const std::uint8_t* was = shown_.data() + static_cast<std::size_t>(y) * pw;
                for (int c = 0; c < cols; ++c)
                    if (!dirty_[r * cols + c] && std::memcmp(now + c * cw, was + c * cw, cw) != 0)
                        dirty_[r * cols + c] = 1;
            }
        }
        for (const Band& b : bands(layout.height, cols, ch)) {
            out += "\x1b[";
            out += std::to_string(layout.top + b.row + 1) + ";" + std::to_string(layout.left + 1) + "H";
            const std::size_t at = static_cast<std::size_t>(b.row) * ch * pw;
            appendSixels(scaler_.row(0) + at, pw, b.rows * ch, static_cast<std::size_t>(pw), out);
            std::memcpy(shown_.data() + at, scaler_.row(0) + at, static_cast<std::size_t>(b.rows) * ch * pw);
            for (int r = b.row; r < b.row + b.rows; ++r) repainted[layout.top + r] = 1;
        }
    }

private:
    static int cellWidth(const TermSize& s) { return s.cellWidth > 0 ? s.cellWidth : 10; }
    static int cellHeight(const TermSize& s) { return s.cellHeight > 0 ? s.cellHeight : 20; }

    // Picture rows sent as one image, the picture's whole width.
    struct Band {
        int row, rows;
    };
    // The images that bring the picture up to date. Terminals keep only so
    // many: mlterm shows no new image once about 512 are on its screen, and
    // xterm repaints only its last 16 when its window is exposed. So an image
    // is always the picture's whole width and whole bands of rows, which
    // replaces the images under it, and once 16 would be held since the last
    // whole picture, the whole picture goes instead. A band is about a
    // hundred pixel rows: each image costs a terminal about as much as
    // thousands of its pixels, and its header and colours some hundred bytes.
    std::vector<Band> bands(int rows, int cols, int ch) {
        const int band = std::max(1, 104 / ch);
        std::vector<Band> sent;
        for (int b = 0; b < rows; b += band) {
            const int e = std::min(b + band, rows);
            const bool dirty = std::find(dirty_.begin() + static_cast<std::ptrdiff_t>(b) * cols,
                                         dirty_.begin() + static_cast<std::ptrdiff_t>(e) * cols,
                                         1) != dirty_.begin() + static_cast<std::ptrdiff_t>(e) * cols;
            if (!dirty) continue;
            if (!sent.empty() && sent.back().row + sent.back().rows == b)
                sent.back().rows = e - sent.back().row;
            else
                sent.push_back(Band{b, e - b});
        }
        if (sent.empty()) return sent;
        if (held_ + static_cast<int>(sent.size()) > kMostHeld || (sent.size() == 1 && sent[0].rows == rows)) {
            held_ = 1;
            return {Band{0, rows}};
        }
        held_ += static_cast<int>(sent.size());
        return sent;
    }

    static constexpr int kMostHeld = 16;
    SixelLimits limits_;
    PictureScaler scaler_;
    std::vector<std::uint8_t> shown_;  // the picture as the terminal has it; 0xFF: not drawn
    std::vector<std::uint8_t> dirty_;
    int held_ = 0;  // images the terminal holds since the last whole picture
};

}  // namespace

std::unique_ptr<Painter> makeSixelPainter(ColorDepth depth, SixelLimits limits) {
    return std::make_unique<SixelPainter>(depth, limits);
}

}  // namespace demo3d::display::term
