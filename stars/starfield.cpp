/*
 * Moves the stars by float positions and steps, and draws them through a local batch that hands
 * pixels to the surface in groups. A star's pixel is erased by drawing colour 0 at its rounded
 * position, so the erase has to use the position from before any change. The batch keeps the order
 * of puts, and its destructor sends the remainder when the function returns.
 */
#include "stars/starfield.h"

#include <cmath>

#include "scene/pixels.h"

namespace demo3d {

namespace {

const float acc = 1.05f;

// Pixels gathered and put a few dozen to a call, in the order they were made.
class Batch {
public:
    explicit Batch(Surface& screen) : screen_(screen) {}
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    ~Batch() { flush(); }

    void put(Coord x, Coord y, int color) {
        // Flushing before the store keeps the index within 0 to 63.
        if (count_ == kSize) flush();
        pixels_[count_++] = Pixel{x, y, color};
    }

private:
    static constexpr int kSize = 64;

    void flush() {
        screen_.putPixels(pixels_, count_);
        count_ = 0;
    }

    Surface& screen_;
    Pixel pixels_[kSize];
    int count_ = 0;
};

void restart(starpoint& s, Random& random, Batch& pixels) {
    // Must come before s.x and s.y are overwritten, or the old pixel would stay lit.
    pixels.put(topixel(s.x), topixel(s.y), 0);
    // The draws run x, y, colour, speed; reordering them changes the field a given seed produces.
    s.x = static_cast<float>(70 + random.random(500));
    s.y = static_cast<float>(90 + random.random(300));
    s.color = static_cast<std::int16_t>(1 + random.random(14));
    pixels.put(topixel(s.x), topixel(s.y), s.color);
    const float xx = static_cast<float>(double{s.x} - 320);
    const float yy = static_cast<float>(double{s.y} - 240);
    // A star on the centre point has no direction; it gets angle 0.
    const double alpha = (xx == 0 && yy == 0) ? 0.0 : std::atan2(double{yy}, double{xx});
    const float speedfactor = static_cast<float>(random.random(10));
    // At (420, 240) alpha is 0, so a speedfactor of 5 gives the step (0.5, 0). A speedfactor of 0
    // leaves the star still until its next restart, since growth multiplies the step.
    s.movex = static_cast<float>(std::cos(alpha) * double{speedfactor} / 10);
    s.movey = static_cast<float>(std::sin(alpha) * double{speedfactor} / 10);
    s.moved = 0;
}

}  // namespace

void initstar(Stars& star, int starnum, Random& random, Surface& surface) {
    Batch pixels(surface);
    restart(star[starnum], random, pixels);
}

void movestars(Stars& star, Random& random, Surface& surface) {
    Batch pixels(surface);
    for (int i = 1; i <= kStars; ++i) {
        starpoint& s = star[i];
        const Coord x1 = topixel(s.x);
        const Coord y1 = topixel(s.y);
        s.movex = static_cast<float>(double{s.movex} * double{acc});
        s.movey = static_cast<float>(double{s.movey} * double{acc});
        s.x = static_cast<float>(double{s.x} + double{s.movex});
        s.y = static_cast<float>(double{s.y} + double{s.movey});
        // Erase first: a slow star may land on the same pixel, and the reverse order would blank
        // it.
        pixels.put(x1, y1, 0);
        pixels.put(topixel(s.x), topixel(s.y), s.color);
        s.moved = static_cast<std::int16_t>(s.moved + 1);
        if (s.moved > 500) restart(s, random, pixels);
    }
}

}  // namespace demo3d
