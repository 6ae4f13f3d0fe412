// What the sixel and kitty painters share: a black screen once, then at each
// paint the image at the picture's place and the page texts over it as
// characters, with the glyph pixels taken out, so pages read at any size.
// Texts that go are blanked, so a page leaves nothing behind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display/backends/terminal/cells.h"
#include "display/backends/terminal/painter.h"

namespace demo3d::display::term {

class PixelPainter : public Painter {
public:
    explicit PixelPainter(ColorDepth depth) : textEncoder_(depth), overEncoder_(depth) {}

    void paint(const Framebuffer& fb, const TermSize& size, std::string& out, bool page) override;
    void invalidate() override { valid_ = false; }
    bool textsFit() const override { return textsFit_; }

protected:
    virtual void clearScreen(std::string& out) { out += "\x1b[0m\x1b[40m\x1b[2J"; }
    // Where the picture goes.
    virtual Layout place(const TermSize& size) const;
    // Appends what shows `screen` (w x h palette colours, the texts' glyphs
    // taken out) over `layout`'s cells; the cursor and colours may be left
    // anywhere. `textChanged` has the rows whose texts changed since the
    // last paint (all rows after a clear); rows whose cells the image covered,
    // texts and all, go into `repainted`, and their texts are drawn again.
    virtual void image(const std::uint8_t* screen, int w, int h, const Layout& layout, const TermSize& size,
                       const std::vector<std::uint8_t>& textChanged, std::vector<std::uint8_t>& repainted,
                       std::string& out) = 0;

private:
    void mask(const Framebuffer& fb);
    void moveRules(const Framebuffer& fb, const Layout& layout);
    const Framebuffer& textsOf(const Framebuffer& fb);

    CellGrid grid_;
    CellEncoder textEncoder_;  // what the screen's text cells show
    CellEncoder overEncoder_;  // texts again over an image that covered them
    std::vector<Cell> shownTexts_;
    std::vector<std::uint8_t> masked_;
    std::vector<std::uint8_t> textChanged_, repainted_;
    std::unique_ptr<Framebuffer> texts_;
    TermSize size_;
    bool valid_ = false;
    bool textsFit_ = true;
};

}  // namespace demo3d::display::term
