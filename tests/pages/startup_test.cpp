// Graphics start-up: success on our display, and the failure path.
#include <gtest/gtest.h>

#include "display/graphics.h"
#include "pages/setupgraphics.h"

namespace demo3d {
namespace {

using namespace display;

// The second constructor argument picks the adapter, and the mode and the last row must both
// follow from it.
TEST(Startup, DetectsVgaOrEga) {
    for (bool ega : {false, true}) {
        Graphics g(true, ega);
        EXPECT_EQ(setgraph(g), 1);
        EXPECT_EQ(g.getmaxx(), 639);
        EXPECT_EQ(g.getmaxy(), ega ? 349 : 479);
        EXPECT_EQ(g.getgraphmode(), ega ? EGAHI : VGAHI);
    }
}

TEST(Startup, NoDisplayMeansNoGraphics) {
    Graphics g(false, false);
    EXPECT_EQ(setgraph(g), -1);
    ::testing::internal::CaptureStdout();
    // Only this call is captured: setgraph reports failure by its result, while setupgraphics also
    // prints the message and returns false.
    EXPECT_FALSE(setupgraphics(g));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "This program requires EGA or VGA graphics\n");
    EXPECT_EQ(g.screen(), nullptr);
}

}  // namespace
}  // namespace demo3d
