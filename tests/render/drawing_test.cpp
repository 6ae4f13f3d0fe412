// Drawing along L and erasing along oldL: which lines go to the surface, in
// which colour.
#include "render/drawing.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "geometry/builders.h"
#include "geometry/rotations.h"
#include "geometry/translations.h"
#include "render/projection.h"
#include "scene/random.h"
#include "scene/state.h"
#include "tests/support/surface.h"

namespace demo3d {
namespace {

TEST(Drawing, EraseTakesOffWhatTheLastDrawPut) {
    Scene scene{};
    testing::TestSurface screen;
    initvars(scene, screen);
    const View v = view(scene);
    Random random;
    random.seedrandom(21);
    obj o{};
    initcube(o, random);
    calcobject(o, v);
    drawobject(o, screen);
    for (int frame = 0; frame < 50; ++frame) {
        moveforward(o, scene.move);
        rotatezpos(o, 0.2f);
        rotateyneg(o, 0.2f);
        calcobject(o, v);
        eraseobject(o, screen);
        drawobject(o, screen);
    }
    calcobject(o, v);  // oldL now holds what is on the screen
    eraseobject(o, screen);
    EXPECT_EQ(screen.color, 0);
    // Every line ends up drawn over in black, the way it was drawn.
    std::map<std::tuple<Coord, Coord, Coord, Coord>, int> last;
    for (const auto& l : screen.lines) last[{l.x1, l.y1, l.x2, l.y2}] = l.color;
    EXPECT_GT(last.size(), 12u);
    for (const auto& [line, color] : last) EXPECT_EQ(color, 0);
}

TEST(Drawing, LinesInOrderInTheObjectsColour) {
    testing::TestSurface screen;
    obj o{};
    o.color = 14;
    o.numlines = 2;
    o.L[1].SP1 = {100, 100};
    o.L[1].SP2 = {100, 100};
    o.L[2].SP1 = {-5, 7};
    o.L[2].SP2 = {900, 8};
    o.oldL[1] = o.L[2];
    drawobject(o, screen);
    ASSERT_EQ(screen.lines.size(), 2u);
    EXPECT_EQ(screen.lines[0].x1, 100);
    EXPECT_EQ(screen.lines[0].color, 14);
    EXPECT_EQ(screen.lines[1].x2, 900);
    EXPECT_EQ(screen.color, 14);  // left set
    o.numlines = 0;
    eraseobject(o, screen);  // no lines: only the colour is set
    EXPECT_EQ(screen.lines.size(), 2u);
    EXPECT_EQ(screen.color, 0);
}

}  // namespace
}  // namespace demo3d
