// Drawing along L and erasing along oldL, on a real screen of the display layer.
#include <gtest/gtest.h>

#include "app/random.h"
#include "geometry/builders.h"
#include "geometry/rotations.h"
#include "geometry/translations.h"
#include "render/drawing.h"
#include "render/projection.h"
#include "scene/state.h"
#include "screens/display/host.h"
#include "tests/support/testhost.h"

namespace demo3d {
namespace {

long litPixels() {
    const display::Framebuffer& fb = *display::currentScreen();
    long n = 0;
    for (std::uint8_t p : fb.pixels()) n += p != 0;
    return n;
}

TEST(Drawing, EraseTakesOffWhatTheLastDrawPut) {
    testing::startGraphics();
    seedrandom(21);
    obj o = calcobject(initcube(obj{}));
    move = 3;
    rotate = 0.2f;
    drawobject(o);
    EXPECT_GT(litPixels(), 0);
    for (int frame = 0; frame < 50; ++frame) {
        o = rotateyneg(rotatezpos(moveforward(o)));
        o = calcobject(o);
        eraseobject(o);
        drawobject(o);
    }
    o = calcobject(o);  // oldL now holds what is on the screen
    eraseobject(o);
    EXPECT_EQ(litPixels(), 0);
}

TEST(Drawing, OneLineAPixelAndNothing) {
    testing::startGraphics();
    obj o{};
    o.color = 14;
    o.numlines = 1;
    o.L[1].SP1 = {100, 100};
    o.L[1].SP2 = {100, 100};
    drawobject(o);
    EXPECT_EQ(display::currentScreen()->at(100, 100), 14);
    EXPECT_EQ(litPixels(), 1);
    o.numlines = 0;
    o.oldL[1] = o.L[1];
    eraseobject(o);  // no lines: nothing is touched
    EXPECT_EQ(litPixels(), 1);
}

}  // namespace
}  // namespace demo3d
