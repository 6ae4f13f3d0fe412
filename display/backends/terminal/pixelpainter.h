// What the sixel and kitty painters share: a black screen once, then at each
// paint the image at the picture's place and the page texts over it as
// characters, with the glyph pixels taken out, so pages read at any size.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display/backends/terminal/cells.h"
#include "display/backends/terminal/painter.h"

namespace demo3d::display::term {

class PixelPainter : public Painter {
public:
    explicit PixelPainter(ColorDepth depth) : textEncoder_(depth) {}

    void paint(const Framebuffer& fb, const TermSize& size, std::string& out) override;
    void invalidate() override { valid_ = false; }

protected:
    virtual void clearScreen(std::string& out) { out += "\x1b[0m\x1b[40m\x1b[2J"; }
    // Appends the picture in `rgb_` (w x h) over `layout`'s cells at the cursor.
    virtual void image(int w, int h, const Layout& layout, const TermSize& size, std::string& out) = 0;
    std::vector<std::uint8_t> rgb_;

private:
    void toRgb(const Framebuffer& fb);
    const Framebuffer& textsOf(const Framebuffer& fb);

    CellGrid grid_;
    CellEncoder textEncoder_;
    std::unique_ptr<Framebuffer> texts_;
    TermSize size_;
    bool valid_ = false;
};

}  // namespace demo3d::display::term
