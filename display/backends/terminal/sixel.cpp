// Sixel pictures through libchafa, with a fixed palette.
#include <chafa.h>

#include "display/backends/terminal/pixelpainter.h"

namespace demo3d::display::term {

namespace {

class SixelPainter : public PixelPainter {
public:
    explicit SixelPainter(ColorDepth depth) : PixelPainter(depth) {
        info_ = chafa_term_info_new();
        chafa_term_info_set_seq(info_, CHAFA_TERM_SEQ_BEGIN_SIXELS, "\033P%1;%2;%3q", nullptr);
        chafa_term_info_set_seq(info_, CHAFA_TERM_SEQ_END_SIXELS, "\033\\", nullptr);
    }
    ~SixelPainter() override {
        if (canvas_) chafa_canvas_unref(canvas_);
        chafa_term_info_unref(info_);
    }

protected:
    void image(int w, int h, const Layout& layout, const TermSize& size, std::string& out) override {
        const int cw = size.cellWidth > 0 ? size.cellWidth : 10;
        const int ch = size.cellHeight > 0 ? size.cellHeight : 20;
        if (!canvas_ || layout.width != canvasCols_ || layout.height != canvasRows_ || cw != cellW_ || ch != cellH_) {
            if (canvas_) chafa_canvas_unref(canvas_);
            ChafaCanvasConfig* config = chafa_canvas_config_new();
            chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
            chafa_canvas_config_set_geometry(config, layout.width, layout.height);
            chafa_canvas_config_set_cell_geometry(config, cw, ch);
            chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
            // A palette made for each picture merges lone pixels (stars) into
            // wrong hues; the fixed one holds all sixteen colours closely.
            chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_INDEXED_240);
            canvas_ = chafa_canvas_new(config);
            chafa_canvas_config_unref(config);
            canvasCols_ = layout.width;
            canvasRows_ = layout.height;
            cellW_ = cw;
            cellH_ = ch;
        }
        chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGB8, rgb_.data(), w, h, w * 3);
        GString* s = chafa_canvas_print(canvas_, info_);
        out.append(s->str, s->len);
        g_string_free(s, TRUE);
    }

private:
    ChafaTermInfo* info_ = nullptr;
    ChafaCanvas* canvas_ = nullptr;
    int canvasCols_ = 0, canvasRows_ = 0, cellW_ = 0, cellH_ = 0;
};

}  // namespace

std::unique_ptr<Painter> makeSixelPainter(ColorDepth depth) { return std::make_unique<SixelPainter>(depth); }

}  // namespace demo3d::display::term
