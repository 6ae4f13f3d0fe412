// Captures: a palette PNG whose indices are the colour numbers, written
// whole or not at all.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>

#include "screens/display/capture/png.h"

namespace demo3d::display {
namespace {

namespace fs = std::filesystem;

fs::path tempDir() {
    fs::path dir = fs::temp_directory_path() / ("demo3d-png-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

TEST(Png, PaletteOfSixteenAndIndicesKept) {
    const fs::path dir = tempDir();
    Framebuffer fb(640, 350);
    for (int c = 0; c < 16; ++c) fb.set(c * 3, c, static_cast<std::uint8_t>(c));
    std::string why;
    const fs::path file = dir / "shot.png";
    ASSERT_TRUE(writePng(fb, file.string(), why)) << why;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 350u);
    EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP);
    EXPECT_EQ(image.colormap_entries, 16u);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    std::vector<png_byte> indices(PNG_IMAGE_SIZE(image));
    std::vector<png_byte> colormap(PNG_IMAGE_COLORMAP_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, indices.data(), 0, colormap.data()));
    for (int c = 0; c < 16; ++c) {
        const std::uint8_t index = indices[static_cast<std::size_t>(c) * 640 + c * 3];
        const std::uint32_t rgb = (colormap[index * 3u] << 16) | (colormap[index * 3u + 1] << 8) | colormap[index * 3u + 2];
        EXPECT_EQ(rgb, kPalette[c]) << c;
    }
    // And the file's own palette is in colour-number order.
    std::FILE* f = std::fopen(file.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
    png_colorp palette;
    int entries = 0;
    png_get_PLTE(png, info, &palette, &entries);
    ASSERT_EQ(entries, 16);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ((palette[c].red << 16) | (palette[c].green << 8) | palette[c].blue, static_cast<int>(kPalette[c]));
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    fs::remove_all(dir);
}

TEST(Png, FailureLeavesNothingBehind) {
    const fs::path dir = tempDir();
    Framebuffer fb(64, 48);
    std::string why;
    EXPECT_FALSE(writePng(fb, (dir / "missing" / "x.png").string(), why));
    EXPECT_NE(why.find("x.png"), std::string::npos);
    EXPECT_FALSE(writePng(fb, dir.string(), why));  // a directory
    // A full device: the write fails, the target keeps what it had.
    if (fs::exists("/dev/full")) {
        why.clear();
        EXPECT_FALSE(writePng(fb, "/dev/full", why));
    }
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace demo3d::display
