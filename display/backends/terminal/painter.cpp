// The symbol painters: quadrants and braille, both through the cell grid.
#include "display/backends/terminal/painter.h"

#include "display/backends/terminal/cells.h"

namespace demo3d::display::term {

namespace {

// Turns a framebuffer into character cells and the cells into terminal output; quadrants and
// braille differ only in the Dots value their factories pass. Each paint rebuilds the grid from
// the whole framebuffer, while the one encoder lives on between calls and invalidate() goes
// straight to it.
class SymbolPainter : public Painter {
public:
    // Glyphs::lines shares the ASCII charset with Glyphs::ascii; other values get UTF-8.
    SymbolPainter(ColorDepth depth, Dots dots, Glyphs glyphs)
        : dots_(dots),
          glyphs_(glyphs),
          encoder_(depth, glyphs == Glyphs::lines || glyphs == Glyphs::ascii ? Charset::ascii : Charset::utf8) {}
    void paint(const Framebuffer& fb, const TermSize& size, std::string& out, bool page) override {
        paintSome(fb, size, CellEncoder::kNoBudget, out, page);
    }
    bool paintSome(const Framebuffer& fb, const TermSize& size, std::size_t budget, std::string& out,
                   bool page) override {
        // Cells of 10 by 25 pixels are fitted at aspect 2.5, cells of unreported size at 2.0.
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

}  // namespace

std::unique_ptr<Painter> makeSymbolPainter(ColorDepth depth, Glyphs glyphs) {
    return std::make_unique<SymbolPainter>(depth, Dots::quadrants, glyphs);
}
std::unique_ptr<Painter> makeBraillePainter(ColorDepth depth, Glyphs glyphs) {
    return std::make_unique<SymbolPainter>(depth, Dots::braille, glyphs);
}

}  // namespace demo3d::display::term
