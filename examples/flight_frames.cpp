// The flight of crosses and cubes through the star field, drawn by the routines
// on a Canvas in memory and written as PPM pictures: frame-NNN.ppm.
//   flight_frames [FRAMES [EVERY]]   (default 120 frames, every 40th written)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo3d/routines.h"

using namespace demo3d;

namespace {

// Returns false when the file can't be opened or when fclose, which writes out what is still
// buffered, reports a failure.
bool writePpm(const Canvas& screen, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", screen.width(), screen.height());
    for (std::uint8_t p : screen.pixels()) {
        // A palette entry is read as 0xRRGGBB and each cast keeps the low eight bits, so 0x123456
        // is written as the bytes 12, 34, 56.
        const unsigned char rgb[3] = {static_cast<unsigned char>(kPalette[p] >> 16),
                                      static_cast<unsigned char>(kPalette[p] >> 8),
                                      static_cast<unsigned char>(kPalette[p])};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 120;
    const int every = argc > 2 ? std::atoi(argv[2]) : 40;
    Canvas screen(640, 480);
    Scene scene{};
    Random random;
    // One generator feeds the objects, their turning rates and the stars, so adding or reordering
    // draws changes every later picture.
    random.seedrandom(4660);
    initvars(scene, screen);
    const View v = view(scene);

    for (int a = 1; a <= scene.numobjects; ++a) {
        initobject(scene.object[a], random);
        calcobject(scene.object[a], v);
        scene.rotate1[a] = static_cast<float>(random.random(15));
    }
    for (int n = 1; n <= frames; ++n) {
        for (int a = 1; a <= scene.numobjects; ++a) {
            obj& o = scene.object[a];
            moveforward(o, scene.move);
            // A stored rate of 10 gives 10 / 50 = 0.2 radians a frame for both turns.
            scene.rotate = static_cast<float>(double{scene.rotate1[a]} / 50);
            rotatezpos(o, scene.rotate);
            rotateyneg(o, scene.rotate);
            if (double{o.center.z} > double{scene.eye.z} - 15) {  // passed the viewer: a new one far away
                // The old lines have to go before initobject replaces the points they were drawn
                // from.
                eraseobject(o, screen);
                calcobject(o, v);
                eraseobject(o, screen);
                initobject(o, random);
            }
        }
        // Drawing waits until every object has moved; here too a later object's erase can cut into
        // an earlier one's new lines.
        for (int a = 1; a <= scene.numobjects; ++a) {
            calcobject(scene.object[a], v);
            eraseobject(scene.object[a], screen);
            drawobject(scene.object[a], screen);
        }
        initstar(scene.star, random.random(kStars) + 1, random, screen);
        movestars(scene.star, random, screen);
        // Testing `every` first avoids a division by zero: 0, which atoi also gives for text that
        // is no number, writes no pictures.
        if (every > 0 && n % every == 0) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%03d.ppm", n);
            if (!writePpm(screen, name)) {
                std::perror(name);
                return 1;
            }
            std::printf("%s\n", name);
        }
    }
    return 0;
}
