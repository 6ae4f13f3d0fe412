// Captures: a palette PNG whose indices are the colour numbers, written
// whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "screens/display/capture/png.h"
#include "tests/support/png.h"
#include "tests/support/tempdir.h"

namespace demo3d::display {
namespace {

TEST(Png, PaletteOfSixteenInColourOrderAndIndicesKept) {
    testing::TempDir dir;
    Framebuffer fb(640, 350);
    for (int c = 0; c < 16; ++c) fb.set(c * 3, c, static_cast<std::uint8_t>(c));
    std::string why;
    ASSERT_TRUE(writePng(fb, dir.file("shot.png"), why)) << why;
    const auto png = testing::readPng(dir.file("shot.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 640);
    EXPECT_EQ(png->height, 350);
    ASSERT_EQ(png->palette.size(), 16u);
    for (int c = 0; c < 16; ++c) EXPECT_EQ(png->palette[c], kPalette[c]) << c;
    EXPECT_EQ(png->indices, fb.pixels());
}

TEST(Png, FailureLeavesNothingBehind) {
    testing::TempDir dir;
    Framebuffer fb(64, 48);
    std::string why;
    EXPECT_FALSE(writePng(fb, dir.file("missing/x.png"), why));
    EXPECT_NE(why.find("x.png"), std::string::npos);
    EXPECT_FALSE(writePng(fb, dir.path(), why));  // a directory
    // A full device: the write fails, the target keeps what it had.
    if (std::filesystem::exists("/dev/full")) {
        why.clear();
        EXPECT_FALSE(writePng(fb, "/dev/full", why));
    }
    EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace demo3d::display
