// The pictures of docs/how-it-works.md that are drawn with the routines
// themselves: a cube's flight as a trail, and the gaps a later object's
// erase cuts into an earlier one. Writes cube-path.ppm and overlap.ppm.
#include <cstdint>
#include <cstdio>
#include <string>

#include "demo3d/routines.h"

using namespace demo3d;

namespace {

// The part (x, y, w, h) of the canvas, each pixel `scale` times over.
bool writePpm(const Canvas& screen, const std::string& path, int x0, int y0, int w, int h, int scale) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w * scale, h * scale);
    for (int y = 0; y < h * scale; ++y)
        for (int x = 0; x < w * scale; ++x) {
            const std::uint32_t c = kPalette[screen.at(x0 + x / scale, y0 + y / scale)];
            const unsigned char rgb[3] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                          static_cast<unsigned char>(c)};
            std::fwrite(rgb, 1, 3, f);
        }
    return std::fclose(f) == 0;
}

// One cube from far away to near, drawn every 50 frames and never erased.
void cubePath() {
    Canvas screen(640, 480);
    Scene scene{};
    initvars(scene, screen);
    const View v = view(scene);
    // The first seed that gives the largest cube, half an edge of 10.
    obj cube{};
    for (std::uint16_t seed = 1;; ++seed) {
        Random random;
        random.seedrandom(seed);
        initcube(cube, random);
        if (cube.P[1].x - cube.center.x == 10) break;
    }
    // Start it far off to the left and above, so its trail crosses the screen.
    const float dx = -40 - cube.center.x, dy = 30 - cube.center.y, dz = -700 - cube.center.z;
    cube.center = {cube.center.x + dx, cube.center.y + dy, cube.center.z + dz};
    for (int i = 1; i <= cube.numpoints; ++i) cube.P[i] = {cube.P[i].x + dx, cube.P[i].y + dy, cube.P[i].z + dz};
    cube.color = 11;
    const float rotate = 0.1f;
    for (int frame = 0; frame <= 400; ++frame) {
        if (frame % 50 == 0) {
            calcobject(cube, v);
            drawobject(cube, screen);
        }
        moveforward(cube, scene.move);
        rotatezpos(cube, rotate);
        rotateyneg(cube, rotate);
    }
    writePpm(screen, "cube-path.ppm", 0, 0, 640, 480, 1);
}

// Two crosses, the second drawn after the first: in the second frame its
// black erase runs over the first one's new lines and leaves gaps in them.
void overlap() {
    Canvas screen(640, 480);
    Scene scene{};
    initvars(scene, screen);
    const View v = view(scene);
    Random random;
    random.seedrandom(3);
    obj first{}, second{};
    auto place = [&random](obj& o, point at, int colour) {
        initaxes(o, random);
        const float dx = at.x - o.center.x, dy = at.y - o.center.y, dz = at.z - o.center.z;
        o.center = at;
        for (int i = 1; i <= o.numpoints; ++i) o.P[i] = {o.P[i].x + dx, o.P[i].y + dy, o.P[i].z + dz};
        o.color = static_cast<std::int16_t>(colour);
    };
    place(first, {0, 0, 540}, 14);
    place(second, {0.5f, 0.5f, 541}, 12);
    const float rotate = 0.3f;
    for (int frame = 0; frame < 2; ++frame) {
        for (obj* o : {&first, &second}) {
            rotatezpos(*o, rotate);
            calcobject(*o, v);
            eraseobject(*o, screen);
            drawobject(*o, screen);
        }
    }
    writePpm(screen, "overlap.ppm", 280, 200, 80, 80, 5);
}

}  // namespace

int main() {
    cubePath();
    overlap();
    return 0;
}
