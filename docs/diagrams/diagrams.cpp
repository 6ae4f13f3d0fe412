// The pictures of docs/how-it-works.md that are drawn with the routines
// themselves: a cube's flight as a trail, and the gaps a later object's
// erase cuts into an earlier one. Writes cube-path.ppm and overlap.ppm.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "demo3d/routines.h"

using namespace demo3d;

namespace {

const std::uint32_t kColours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A screen in memory; lines walked one pixel a step, clipped pixel by pixel.
class Memory : public Surface {
public:
    Memory(int w, int h) : w_(w), h_(h), pixels_(static_cast<std::size_t>(w) * h, 0) {}
    void setcolor(int c) override { colour_ = c & 15; }
    void line(Coord x1, Coord y1, Coord x2, Coord y2) override {
        const Coord dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
        const Coord sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
        Coord err = dx - dy;
        for (int guard = 0; guard < 100000; ++guard) {
            putpixel(x1, y1, colour_);
            if (x1 == x2 && y1 == y2) return;
            const Coord e2 = 2 * err;
            if (e2 > -dy) err -= dy, x1 += sx;
            if (e2 < dx) err += dx, y1 += sy;
        }
    }
    void putpixel(Coord x, Coord y, int c) override {
        if (x >= 0 && y >= 0 && x < w_ && y < h_) pixels_[static_cast<std::size_t>(y) * w_ + x] = static_cast<std::uint8_t>(c & 15);
    }
    int getmaxx() override { return w_ - 1; }
    int getmaxy() override { return h_ - 1; }

    // The part (x, y, w, h) of the screen, each pixel `scale` times over.
    bool writePpm(const std::string& path, int x0, int y0, int w, int h, int scale) const {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        std::fprintf(f, "P6\n%d %d\n255\n", w * scale, h * scale);
        for (int y = 0; y < h * scale; ++y)
            for (int x = 0; x < w * scale; ++x) {
                const std::uint32_t c = kColours[pixels_[static_cast<std::size_t>(y0 + y / scale) * w_ + x0 + x / scale]];
                const unsigned char rgb[3] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                              static_cast<unsigned char>(c)};
                std::fwrite(rgb, 1, 3, f);
            }
        return std::fclose(f) == 0;
    }

private:
    int w_, h_;
    int colour_ = 15;
    std::vector<std::uint8_t> pixels_;
};

// One cube from far away to near, drawn every 40 frames and never erased.
void cubePath() {
    Memory screen(640, 480);
    drawon(&screen);
    scene = Scene{};
    initvars();
    // The first seed that gives the largest cube, half an edge of 10.
    obj cube{};
    for (std::uint16_t seed = 1;; ++seed) {
        seedrandom(seed);
        initcube(cube);
        if (cube.P[1].x - cube.center.x == 10) break;
    }
    // Start it far off to the left and above, so its trail crosses the screen.
    const float dx = -40 - cube.center.x, dy = 30 - cube.center.y, dz = -700 - cube.center.z;
    cube.center = {cube.center.x + dx, cube.center.y + dy, cube.center.z + dz};
    for (int i = 1; i <= cube.numpoints; ++i) cube.P[i] = {cube.P[i].x + dx, cube.P[i].y + dy, cube.P[i].z + dz};
    cube.color = 11;
    scene.rotate = 0.1f;
    for (int frame = 0; frame <= 400; ++frame) {
        if (frame % 50 == 0) {
            calcobject(cube);
            drawobject(cube);
        }
        moveforward(cube);
        rotatezpos(cube);
        rotateyneg(cube);
    }
    screen.writePpm("cube-path.ppm", 0, 0, 640, 480, 1);
}

// Two crosses, the second drawn after the first: in the second frame its
// black erase runs over the first one's new lines and leaves gaps in them.
void overlap() {
    Memory screen(640, 480);
    drawon(&screen);
    scene = Scene{};
    initvars();
    seedrandom(3);
    obj first{}, second{};
    auto place = [](obj& o, point at, int colour) {
        initaxes(o);
        const float dx = at.x - o.center.x, dy = at.y - o.center.y, dz = at.z - o.center.z;
        o.center = at;
        for (int i = 1; i <= o.numpoints; ++i) o.P[i] = {o.P[i].x + dx, o.P[i].y + dy, o.P[i].z + dz};
        o.color = static_cast<std::int16_t>(colour);
    };
    place(first, {0, 0, 540}, 14);
    place(second, {0.5f, 0.5f, 541}, 12);
    scene.rotate = 0.3f;
    for (int frame = 0; frame < 2; ++frame) {
        for (obj* o : {&first, &second}) {
            rotatezpos(*o);
            calcobject(*o);
            eraseobject(*o);
            drawobject(*o);
        }
    }
    screen.writePpm("overlap.ppm", 280, 200, 80, 80, 5);
}

}  // namespace

int main() {
    cubePath();
    overlap();
    drawon(nullptr);
    return 0;
}
