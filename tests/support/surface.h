// A surface for the routines alone: it keeps every pixel put and every line
// drawn, in the colour they were drawn in, clipped to its size like a screen.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "scene/surface.h"

namespace demo3d::testing {

class TestSurface : public Surface {
public:
    struct Line {
        Coord x1, y1, x2, y2;
        int color;
    };

    explicit TestSurface(int width = 640, int height = 480) : width_(width), height_(height) {}

    void setcolor(int c) override { color = c; }
    void line(Coord x1, Coord y1, Coord x2, Coord y2) override { lines.push_back({x1, y1, x2, y2, color}); }
    void putpixel(Coord x, Coord y, int c) override {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels[{x, y}] = c;
    }
    int getmaxx() override { return width_ - 1; }
    int getmaxy() override { return height_ - 1; }

    // The colour at (x, y): 0 where nothing was put.
    int at(Coord x, Coord y) const {
        auto it = pixels.find({x, y});
        return it == pixels.end() ? 0 : it->second;
    }
    // Pixels not black.
    long lit() const {
        long n = 0;
        for (const auto& [where, c] : pixels) n += c != 0;
        return n;
    }

    int color = 15;
    std::vector<Line> lines;
    std::map<std::pair<Coord, Coord>, int> pixels;

private:
    int width_, height_;
};

}  // namespace demo3d::testing
