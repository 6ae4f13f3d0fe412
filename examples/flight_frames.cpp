// The flight of crosses and cubes through the star field, drawn by the routines
// into a memory buffer of our own and written as PPM pictures: frame-NNN.ppm.
//   flight_frames [FRAMES [EVERY]]   (default 120 frames, every 40th written)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo3d/routines.h"

using namespace demo3d;

namespace {

// The 16 colours the routines draw with, as RGB.
const std::uint32_t kColours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A screen in memory: one colour number a pixel. Lines are walked one pixel a
// step and clipped pixel by pixel, which is enough here.
class Memory : public Surface {
public:
    Memory(int w, int h) : w_(w), h_(h), pixels_(static_cast<std::size_t>(w) * h, 0) {}
    void setcolor(int c) override { colour_ = c & 15; }
    void line(Coord x1, Coord y1, Coord x2, Coord y2) override {
        // Far-off ends (a corner in the viewer's plane) are not walked.
        if (far(x1) || far(y1) || far(x2) || far(y2)) return;
        const Coord dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
        const Coord sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
        Coord err = dx - dy;
        for (;;) {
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

    bool writePpm(const std::string& path) const {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        std::fprintf(f, "P6\n%d %d\n255\n", w_, h_);
        for (std::uint8_t p : pixels_) {
            const unsigned char rgb[3] = {static_cast<unsigned char>(kColours[p] >> 16),
                                          static_cast<unsigned char>(kColours[p] >> 8),
                                          static_cast<unsigned char>(kColours[p])};
            std::fwrite(rgb, 1, 3, f);
        }
        return std::fclose(f) == 0;
    }

private:
    static bool far(Coord v) { return v < -100000 || v > 100000; }
    int w_, h_;
    int colour_ = 15;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 120;
    const int every = argc > 2 ? std::atoi(argv[2]) : 40;
    Memory screen(640, 480);
    drawon(&screen);
    seedrandom(4660);
    initvars();

    for (int a = 1; a <= scene.numobjects; ++a) {
        initobject(scene.object[a]);
        calcobject(scene.object[a]);
        scene.rotate1[a] = static_cast<float>(random(15));
    }
    for (int n = 1; n <= frames; ++n) {
        for (int a = 1; a <= scene.numobjects; ++a) {
            obj& o = scene.object[a];
            moveforward(o);
            scene.rotate = static_cast<float>(double{scene.rotate1[a]} / 50);
            rotatezpos(o);
            rotateyneg(o);
            if (double{o.center.z} > double{scene.eye.z} - 15) {  // passed the viewer: a new one far away
                eraseobject(o);
                calcobject(o);
                eraseobject(o);
                initobject(o);
            }
        }
        for (int a = 1; a <= scene.numobjects; ++a) {
            calcobject(scene.object[a]);
            eraseobject(scene.object[a]);
            drawobject(scene.object[a]);
        }
        initstar(random(kStars) + 1);
        movestars();
        if (every > 0 && n % every == 0) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%03d.ppm", n);
            if (!screen.writePpm(name)) {
                std::perror(name);
                return 1;
            }
            std::printf("%s\n", name);
        }
    }
    drawon(nullptr);
    return 0;
}
