// The texts over the pixel painters' images, and the images' masks.
#include "display/backends/terminal/pixelpainter.h"

#include <algorithm>
#include <cmath>

#include "display/backends/terminal/page.h"

namespace demo3d::display::term {

Layout PixelPainter::place(const TermSize& size) const { return fitPicture(size.cols, size.rows, size.cellAspect()); }

void PixelPainter::paint(const Framebuffer& fb, const TermSize& size, std::string& out, bool page) {
    const Layout layout = place(size);
    grid_.build(textsOf(fb), layout);
    if (page && !grid_.textsFit()) {
        textsFit_ = false;
        return;
    }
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
    if (page) moveRules(fb, layout);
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

// Some terminals (foot) erase the picture under every character written over
// it: a page's rule goes to the row the texts leave it, between them as on
// the page, not to a row where one of them went.
void PixelPainter::moveRules(const Framebuffer& fb, const Layout& layout) {
    const int w = fb.width(), h = fb.height();
    if (layout.height <= 0) return;
    for (const Rule& rule : takeRules(w, h, masked_.data())) {
        int y = rule.y;
        const int row = grid_.ruleRow(rule, h) - layout.top;
        if (row != static_cast<int>(std::floor(rule.y * static_cast<double>(layout.height) / h)))
            y = std::clamp(static_cast<int>((row + 0.5) * h / layout.height), 0, h - 1);
        std::fill(masked_.begin() + static_cast<std::ptrdiff_t>(y) * w + rule.x0,
                  masked_.begin() + static_cast<std::ptrdiff_t>(y) * w + rule.x1 + 1, rule.color);
    }
}

const Framebuffer& PixelPainter::textsOf(const Framebuffer& fb) {
    if (!texts_ || texts_->width() != fb.width() || texts_->height() != fb.height())
        texts_ = std::make_unique<Framebuffer>(fb.width(), fb.height());
    texts_->clear();
    for (const TextRun& t : fb.texts()) texts_->addText(t);
    return *texts_;
}

}  // namespace demo3d::display::term
