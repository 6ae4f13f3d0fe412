// Captures: a palette PNG whose indices are the colour numbers, written
// whole or not at all.
#include "outputs/png/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/png.h"
#include "tests/support/tempdir.h"

namespace demo3d::outputs {
namespace {

TEST(Png, PaletteOfSixteenInColourOrderAndIndicesKept) {
    testing::TempDir dir;
    display::Framebuffer fb(640, 350);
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

// The pHYs chunk as libpng reads it back: {x, y, unit}, or nothing.
std::optional<std::array<png_uint_32, 3>> physOf(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::optional<std::array<png_uint_32, 3>> found;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_info(png, info);
        png_uint_32 x = 0, y = 0;
        int unit = 0;
        if (png_get_pHYs(png, info, &x, &y, &unit) & PNG_INFO_pHYs)
            found = std::array<png_uint_32, 3>{x, y, static_cast<png_uint_32>(unit)};
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return found;
}

TEST(Png, OnlyTheEgaScreenCarriesItsPixelAspect) {
    struct Case {
        int width, height;
        bool phys;
    };
    const Case cases[] = {{640, 350, true}, {640, 480, false}, {64, 48, false}};
    for (const Case& c : cases) {
        testing::TempDir dir;
        display::Framebuffer fb(c.width, c.height);
        std::string why;
        ASSERT_TRUE(writePng(fb, dir.file("shot.png"), why)) << why;
        const auto phys = physOf(dir.file("shot.png"));
        EXPECT_EQ(phys.has_value(), c.phys) << c.width << "x" << c.height;
        // 48 across to 35 down, no unit: a 640x350 screen shown at 4:3.
        if (phys) {
            EXPECT_EQ(*phys, (std::array<png_uint_32, 3>{48, 35, PNG_RESOLUTION_UNKNOWN}));
        }
    }
}

TEST(Png, FailureLeavesNothingBehind) {
    testing::TempDir dir;
    display::Framebuffer fb(64, 48);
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
}  // namespace demo3d::outputs
