// The graphics operations over the one Framebuffer of the host.
#include "display/graphics.h"

#include <algorithm>

#include "scene/surface.h"
#include "display/hoststate.h"

namespace demo3d {

using display::host;
using display::HostState;

namespace {

std::uint8_t colorNumber(int c) { return static_cast<std::uint8_t>(c & 15); }

void resetScreen(HostState& h) {
    h.screen->clear();
    h.draw = display::DrawSettings{};
}

// The screen as the scene's drawing surface.
class Screen : public Surface {
public:
    void setcolor(int color) override { demo3d::setcolor(color); }
    void line(Coord x1, Coord y1, Coord x2, Coord y2) override { demo3d::line(x1, y1, x2, y2); }
    void putpixel(Coord x, Coord y, int color) override { demo3d::putpixel(x, y, color); }
    int getmaxx() override { return demo3d::getmaxx(); }
    int getmaxy() override { return demo3d::getmaxy(); }
    // The host and the colour found once for all of them.
    void drawLines(const lineseg* segments, int count) override {
        HostState& h = host();
        if (!h.screen) return;
        const std::uint8_t color = colorNumber(h.draw.color);
        for (int i = 0; i < count; ++i) {
            const lineseg& l = segments[i];
            display::drawLine(*h.screen, l.SP1.x, l.SP1.y, l.SP2.x, l.SP2.y, color);
        }
    }
    void putPixels(const Pixel* pixels, int count) override {
        HostState& h = host();
        if (!h.screen) return;
        h.screen->set(pixels, count);
    }
};

Screen screenSurface;

}  // namespace

void initgraph(int* graphdriver, int* graphmode, const char* /*path*/) {
    HostState& h = host();
    const int width = 640;
    const int height = h.settings.ega ? 350 : 480;
    if (!h.backend) {
        if (h.injected) {
            h.backend = std::move(h.injected);
        } else {
            h.backend = display::openBackend(h.settings, width, height, h.failure);
        }
        if (!h.backend) {
            h.lastResult = grNotDetected;
            return;
        }
        h.finished = false;
    }
    if (!h.screen) h.screen = std::make_unique<display::Framebuffer>(width, height);
    h.mode = h.settings.ega ? EGAHI : VGAHI;
    *graphdriver = h.settings.ega ? EGA : VGA;
    *graphmode = h.mode;
    resetScreen(h);
    drawon(&screenSurface);
    h.lastResult = grOk;
}

int graphresult() {
    HostState& h = host();
    int r = h.lastResult;
    h.lastResult = grOk;
    return r;
}

void closegraph() { display::endGraphics(); }

int getmaxx() { return host().screen ? host().screen->width() - 1 : 0; }
int getmaxy() { return host().screen ? host().screen->height() - 1 : 0; }
int getgraphmode() { return host().mode; }

void setgraphmode(int mode) {
    HostState& h = host();
    h.mode = mode;
    if (h.screen) resetScreen(h);
}

void setcolor(int color) { host().draw.color = color; }

void line(Coord x1, Coord y1, Coord x2, Coord y2) {
    HostState& h = host();
    if (!h.screen) return;
    display::drawLine(*h.screen, x1, y1, x2, y2, colorNumber(h.draw.color));
}

void putpixel(Coord x, Coord y, int color) {
    HostState& h = host();
    if (!h.screen) return;
    h.screen->set(x, y, colorNumber(color));
}

void rectangle(Coord left, Coord top, Coord right, Coord bottom) {
    HostState& h = host();
    if (!h.screen) return;
    display::drawRectangle(*h.screen, left, top, right, bottom, colorNumber(h.draw.color));
}

void setfillstyle(int pattern, int color) {
    host().draw.fillPattern = pattern;
    host().draw.fillColor = color;
}

void floodfill(Coord x, Coord y, int border) {
    HostState& h = host();
    if (!h.screen) return;
    // Only the solid pattern is ever asked for; the empty pattern fills with the background.
    std::uint8_t fill = h.draw.fillPattern == 0 ? 0 : colorNumber(h.draw.fillColor);
    display::floodFill(*h.screen, x, y, colorNumber(border), fill);
}

// Only the 8x8 font, horizontal, at its own size, is ever asked for.
void settextstyle(int /*font*/, int /*direction*/, int /*charsize*/) {}

void settextjustify(int horiz, int vert) {
    host().draw.horiz = horiz;
    host().draw.vert = vert;
}

void outtextxy(Coord x, Coord y, const char* text) {
    HostState& h = host();
    if (!h.screen || text == nullptr) return;
    const std::string s(text);
    const Coord width = 8 * static_cast<Coord>(s.size());
    // A text beyond the far-off bound is as far off within it, and there the
    // sums for its cells cannot overflow.
    x = std::clamp(x, -kFarOff, kFarOff);
    y = std::clamp(y, -kFarOff, kFarOff);
    Coord left = x;
    if (h.draw.horiz == 1) left = x - width / 2;
    if (h.draw.horiz == 2) left = x - width;
    Coord top = y;
    if (h.draw.vert == 1) top = y - 4;
    if (h.draw.vert == 0) top = y - 7;
    display::drawText(*h.screen, left, top, s, colorNumber(h.draw.color));
}

}  // namespace demo3d
