/*
 * Carries out drawing calls on one indexed framebuffer, using a current colour, fill and text
 * alignment that earlier calls set. The screen exists from the first successful initgraph on;
 * before that, drawing does nothing and the largest coordinates read as 0. Colours are cut to
 * their low four bits on the way to the pixels, and clipping is left to the raster operations.
 */
#include "display/graphics.h"

#include <algorithm>
#include <string>

namespace demo3d::display {

namespace {

// Wraps into 0 to 15: 17 gives 1 and -1 gives 15.
std::uint8_t colorNumber(int c) { return static_cast<std::uint8_t>(c & 15); }

}  // namespace

void Graphics::reset() {
    screen_->clear();
    draw_ = DrawSettings{};
}

void Graphics::initgraph(int* graphdriver, int* graphmode, const char* /*path*/) {
    if (!available_) {
        lastResult_ = grNotDetected;
        return;
    }
    // Made once and kept, even through closegraph, so a pointer from screen() still holds after a
    // restart; reset() below clears the old picture.
    if (!screen_) screen_ = std::make_unique<Framebuffer>(640, ega_ ? 350 : 480);
    mode_ = ega_ ? EGAHI : VGAHI;
    *graphdriver = ega_ ? EGA : VGA;
    *graphmode = mode_;
    reset();
    open_ = true;
    lastResult_ = grOk;
}

int Graphics::graphresult() {
    const int r = lastResult_;
    // Reading the result clears it, so a caller that needs it twice must keep it.
    lastResult_ = grOk;
    return r;
}

int Graphics::getmaxx() { return screen_ ? screen_->width() - 1 : 0; }
int Graphics::getmaxy() { return screen_ ? screen_->height() - 1 : 0; }

// Changes the mode number reported and clears the picture and settings; the screen keeps the size
// initgraph gave it.
void Graphics::setgraphmode(int mode) {
    mode_ = mode;
    if (screen_) reset();
}

void Graphics::line(Coord x1, Coord y1, Coord x2, Coord y2) {
    if (!screen_) return;
    drawLine(*screen_, x1, y1, x2, y2, colorNumber(draw_.color));
}

void Graphics::putpixel(Coord x, Coord y, int color) {
    if (!screen_) return;
    screen_->set(x, y, colorNumber(color));
}

void Graphics::drawLines(const lineseg* segments, int count) {
    if (!screen_) return;
    const std::uint8_t color = colorNumber(draw_.color);
    for (int i = 0; i < count; ++i) {
        const lineseg& l = segments[i];
        drawLine(*screen_, l.SP1.x, l.SP1.y, l.SP2.x, l.SP2.y, color);
    }
}

void Graphics::putPixels(const Pixel* pixels, int count) {
    if (!screen_) return;
    // Each pixel brings its own colour, masked in the framebuffer; the current colour plays no
    // part.
    screen_->set(pixels, count);
}

void Graphics::rectangle(Coord left, Coord top, Coord right, Coord bottom) {
    if (!screen_) return;
    drawRectangle(*screen_, left, top, right, bottom, colorNumber(draw_.color));
}

void Graphics::setfillstyle(int pattern, int color) {
    draw_.fillPattern = pattern;
    draw_.fillColor = color;
}

void Graphics::floodfill(Coord x, Coord y, int border) {
    if (!screen_) return;
    // Only the solid pattern is ever asked for; the empty pattern fills with the background.
    const std::uint8_t fill = draw_.fillPattern == 0 ? 0 : colorNumber(draw_.fillColor);
    floodFill(*screen_, x, y, colorNumber(border), fill);
}

// Only the 8x8 font, horizontal, at its own size, is ever asked for.
void Graphics::settextstyle(int /*font*/, int /*direction*/, int /*charsize*/) {}

void Graphics::settextjustify(int horiz, int vert) {
    draw_.horiz = horiz;
    draw_.vert = vert;
}

void Graphics::outtextxy(Coord x, Coord y, const char* text) {
    if (!screen_ || text == nullptr) return;
    const std::string s(text);
    const Coord width = 8 * static_cast<Coord>(s.size());
    // A text beyond the far-off bound is as far off within it, and there the
    // sums for its cells cannot overflow.
    x = std::clamp(x, -kFarOff, kFarOff);
    y = std::clamp(y, -kFarOff, kFarOff);
    Coord left = x;
    // Moves from the anchor to the text's left edge: two characters are 16 pixels wide, so at x
    // 320 centring starts at 312 and right alignment at 304.
    if (draw_.horiz == 1) left = x - width / 2;
    if (draw_.horiz == 2) left = x - width;
    Coord top = y;
    if (draw_.vert == 1) top = y - 4;
    // Puts the last of the cell's eight rows on y itself.
    if (draw_.vert == 0) top = y - 7;
    drawText(*screen_, left, top, s, colorNumber(draw_.color));
}

}  // namespace demo3d::display
