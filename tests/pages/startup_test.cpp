// Graphics start-up: success on our display, and the failure path.
#include <gtest/gtest.h>

#include "display/graphics.h"
#include "display/host.h"
#include "pages/setupgraphics.h"
#include "tests/support/testhost.h"

namespace demo3d {
namespace {

TEST(Startup, DetectsVgaOrEga) {
    for (bool ega : {false, true}) {
        testing::freshHost(ega);
        EXPECT_EQ(setgraph(), 1);
        EXPECT_EQ(getmaxx(), 639);
        EXPECT_EQ(getmaxy(), ega ? 349 : 479);
        EXPECT_EQ(getgraphmode(), ega ? EGAHI : VGAHI);
    }
}

TEST(Startup, NoBackendMeansNoGraphics) {
    // Whatever this build has, a window without a display cannot open.
    testing::hostWithoutDisplay();
    EXPECT_EQ(setgraph(), -1);
    EXPECT_FALSE(display::startupFailure().empty());
    EXPECT_THROW(setupgraphics(), ProgramEnd);
    EXPECT_EQ(display::currentScreen(), nullptr);
}

}  // namespace
}  // namespace demo3d
