// The graphics operations the pages and the scene draw with: a small
// 16-colour library of our own over one Framebuffer.
#pragma once

#include <memory>

#include "display/framebuffer.h"
#include "scene/surface.h"

namespace demo3d::display {

constexpr int DETECT = 0;
constexpr int EGA = 3;
constexpr int VGA = 9;
constexpr int EGAHI = 1;  // 640x350
constexpr int VGAHI = 2;  // 640x480

constexpr int grOk = 0;
constexpr int grNotDetected = -2;

class Graphics : public Surface {
public:
    // `available`: the host has a screen to show it on; `ega`: it is an EGA
    // display (640x350), else VGA (640x480).
    Graphics(bool available, bool ega) : available_(available), ega_(ega) {}

    // Starts graphics (or starts it afresh): detects the display, sets the
    // mode, clears the screen and resets every drawing setting. `path` is
    // accepted and not used: no driver files are needed.
    void initgraph(int* graphdriver, int* graphmode, const char* path);
    // The result of the last initgraph, then grOk until the next one.
    int graphresult();
    void closegraph() { open_ = false; }

    int getmaxx() override;
    int getmaxy() override;
    int getgraphmode() const { return mode_; }
    void setgraphmode(int mode);

    void setcolor(int color) override { draw_.color = color; }
    void line(Coord x1, Coord y1, Coord x2, Coord y2) override;
    void putpixel(Coord x, Coord y, int color) override;
    // The colour found once for all of them.
    void drawLines(const lineseg* segments, int count) override;
    void putPixels(const Pixel* pixels, int count) override;
    void rectangle(Coord left, Coord top, Coord right, Coord bottom);
    void setfillstyle(int pattern, int color);
    void floodfill(Coord x, Coord y, int border);
    void settextstyle(int font, int direction, int charsize);
    void settextjustify(int horiz, int vert);
    void outtextxy(Coord x, Coord y, const char* text);

    // The screen, from the first initgraph on; null before.
    Framebuffer* screen() { return screen_.get(); }
    const Framebuffer* screen() const { return screen_.get(); }
    // Between initgraph and closegraph.
    bool open() const { return open_; }

private:
    struct DrawSettings {
        int color = 15;
        int fillPattern = 1;
        int fillColor = 15;
        int horiz = 0;  // left
        int vert = 2;   // top
    };
    void reset();

    bool available_;
    bool ega_;
    bool open_ = false;
    std::unique_ptr<Framebuffer> screen_;
    DrawSettings draw_;
    int mode_ = 0;
    int lastResult_ = grOk;
};

}  // namespace demo3d::display
