// The painters (sixel is in sixel.cpp; quadrants and braille share the cells).
// The pixel ones draw the page texts as characters over the image too, with
// the glyph pixels taken out, so pages read at any size.
#include "display/backends/terminal/painter.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "display/backends/terminal/cells.h"
#include "display/backends/terminal/pixelpainter.h"

namespace demo3d::display::term {

Layout PixelPainter::place(const TermSize& size) const { return fitPicture(size.cols, size.rows, size.cellAspect()); }

void PixelPainter::paint(const Framebuffer& fb, const TermSize& size, std::string& out, bool /*page*/) {
    const Layout layout = place(size);
    const std::size_t cells = static_cast<std::size_t>(size.cols) * size.rows;
    const bool fresh = !(size == size_) || !valid_;
    if (fresh) {
        size_ = size;
        valid_ = true;
        clearScreen(out);
        textEncoder_.assumeBlank(size.cols, size.rows);
        shownTexts_.assign(cells, Cell{});
    }
    mask(fb);
    grid_.build(textsOf(fb), layout);
    // Texts that went are blanked and new ones written before the image, so
    // that an image drawn over text cells always has the last word.
    textChanged_.assign(static_cast<std::size_t>(size.rows), fresh ? 1 : 0);
    const std::vector<Cell>& now = grid_.cells();
    for (std::size_t i = 0; i < cells; ++i)
        if (!(now[i] == shownTexts_[i])) textChanged_[i / static_cast<std::size_t>(size.cols)] = 1;
    textEncoder_.encode(grid_, out);
    shownTexts_ = now;
    // The image and the texts it covered leave the cursor and colours where
    // the text encoder had them (DECSC, DECRC).
    out +=
        "\x1b"
        "7";
    repainted_.assign(static_cast<std::size_t>(size.rows), 0);
    image(masked_.data(), fb.width(), fb.height(), layout, size, textChanged_, repainted_, out);
    if (std::find(repainted_.begin(), repainted_.end(), 1) != repainted_.end()) {
        grid_.keepRows(repainted_);
        overEncoder_.assumeBlank(size.cols, size.rows);
        overEncoder_.encode(grid_, out);
    }
    out +=
        "\x1b"
        "8";
}

// The screen with the texts' glyph boxes black: the texts go on top as
// characters.
void PixelPainter::mask(const Framebuffer& fb) {
    masked_ = fb.pixels();
    const Coord w = fb.width(), h = fb.height();
    for (const TextRun& t : fb.texts()) {
        const Coord x0 = std::max<Coord>(t.left, 0);
        const Coord x1 = std::min<Coord>(t.left + 8 * static_cast<Coord>(t.text.size()), w);
        for (Coord y = std::max<Coord>(t.top, 0); y < std::min<Coord>(t.top + 8, h); ++y)
            if (x1 > x0) std::fill(masked_.begin() + y * w + x0, masked_.begin() + y * w + x1, 0);
    }
}

const Framebuffer& PixelPainter::textsOf(const Framebuffer& fb) {
    if (!texts_ || texts_->width() != fb.width() || texts_->height() != fb.height())
        texts_ = std::make_unique<Framebuffer>(fb.width(), fb.height());
    texts_->clear();
    for (const TextRun& t : fb.texts()) texts_->addText(t);
    return *texts_;
}

namespace {

class SymbolPainter : public Painter {
public:
    SymbolPainter(ColorDepth depth, Dots dots, Glyphs glyphs)
        : dots_(dots),
          glyphs_(glyphs),
          encoder_(depth, glyphs == Glyphs::lines || glyphs == Glyphs::ascii ? Charset::ascii : Charset::utf8) {}
    void paint(const Framebuffer& fb, const TermSize& size, std::string& out, bool page) override {
        paintSome(fb, size, CellEncoder::kNoBudget, out, page);
    }
    bool paintSome(const Framebuffer& fb, const TermSize& size, std::size_t budget, std::string& out,
                   bool page) override {
        grid_.build(fb, fitPicture(size.cols, size.rows, size.cellAspect()), dots_, glyphs_, page);
        return encoder_.encode(grid_, out, budget);
    }
    void invalidate() override { encoder_.invalidate(); }

private:
    CellGrid grid_;
    Dots dots_;
    Glyphs glyphs_;
    CellEncoder encoder_;
};

class KittyPainter : public PixelPainter {
public:
    using PixelPainter::PixelPainter;
    void invalidate() override {
        PixelPainter::invalidate();
        shown_.clear();
    }

protected:
    void clearScreen(std::string& out) override {
        out += "\x1b_Ga=d,q=2\x1b\\";
        PixelPainter::clearScreen(out);
        shown_.clear();
    }
    // The image lies under the text (z=-1), so it covers no text cells.
    void image(const std::uint8_t* screen, int w, int h, const Layout& layout, const TermSize& /*size*/,
               const std::vector<std::uint8_t>& /*textChanged*/, std::vector<std::uint8_t>& /*repainted*/,
               std::string& out) override {
        const std::size_t n = static_cast<std::size_t>(w) * h;
        if (shown_.size() == n && std::equal(screen, screen + n, shown_.begin())) return;
        shown_.assign(screen, screen + n);
        rgb_.resize(n * 3);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t c = kPalette[screen[i]];
            rgb_[3 * i] = static_cast<std::uint8_t>(c >> 16);
            rgb_[3 * i + 1] = static_cast<std::uint8_t>(c >> 8);
            rgb_[3 * i + 2] = static_cast<std::uint8_t>(c);
        }
        out += "\x1b[0m\x1b[" + std::to_string(layout.top + 1) + ";" + std::to_string(layout.left + 1) + "H";
        encodeKittyImage(rgb_.data(), w, h, layout.width, layout.height, out);
    }

private:
    std::vector<std::uint8_t> shown_, rgb_;
};

}  // namespace

std::unique_ptr<Painter> makeSymbolPainter(ColorDepth depth, Glyphs glyphs) {
    return std::make_unique<SymbolPainter>(depth, Dots::quadrants, glyphs);
}
std::unique_ptr<Painter> makeBraillePainter(ColorDepth depth, Glyphs glyphs) {
    return std::make_unique<SymbolPainter>(depth, Dots::braille, glyphs);
}
std::unique_ptr<Painter> makeKittyPainter(ColorDepth depth) { return std::make_unique<KittyPainter>(depth); }

void encodeKittyImage(const std::uint8_t* rgb, int w, int h, int cols, int rows, std::string& out) {
    const uLong size = static_cast<uLong>(w) * h * 3;
    std::vector<Bytef> packed(compressBound(size));
    uLongf packedSize = packed.size();
    if (compress2(packed.data(), &packedSize, rgb, size, 1) != Z_OK) throw std::runtime_error("zlib failed");
    static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string data;
    data.reserve((packedSize + 2) / 3 * 4);
    for (uLongf i = 0; i < packedSize; i += 3) {
        const unsigned b0 = packed[i], b1 = i + 1 < packedSize ? packed[i + 1] : 0,
                       b2 = i + 2 < packedSize ? packed[i + 2] : 0;
        data += kBase64[b0 >> 2];
        data += kBase64[((b0 & 3) << 4) | (b1 >> 4)];
        data += i + 1 < packedSize ? kBase64[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        data += i + 2 < packedSize ? kBase64[b2 & 63] : '=';
    }
    // One image, id 1, replaced at each frame; below the text (z=-1); the
    // cursor stays where it was (C=1); no replies (q=2).
    constexpr std::size_t kChunk = 4096;
    for (std::size_t at = 0; at < data.size() || at == 0; at += kChunk) {
        const bool last = at + kChunk >= data.size();
        out += "\x1b_G";
        if (at == 0) {
            out += "a=T,f=24,o=z,i=1,p=1,q=2,C=1,z=-1,s=" + std::to_string(w) + ",v=" + std::to_string(h) +
                   ",c=" + std::to_string(cols) + ",r=" + std::to_string(rows) + ",";
        }
        out += last ? "m=0;" : "m=1;";
        out.append(data, at, kChunk);
        out += "\x1b\\";
        if (last) break;
    }
}

}  // namespace demo3d::display::term
