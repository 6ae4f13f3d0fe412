/*
 * Reads a palette PNG through libpng. readPng owns the file and the result, decode drives the
 * library and reports failure as false, and Png::rgb turns the stored indices into colours.
 */
#include "tests/support/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace demo3d::testing {

namespace {

// Everything libpng can longjmp over lives outside this function.
bool decode(std::FILE* f, Png& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to here, so this has to be set before the first read;
    // both structures are then freed.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // Each pixel has to be one byte in a single pass, since the loop below reads rows of exactly
    // `width` bytes.
    bool ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8 &&
              png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
    png_colorp palette = nullptr;
    int entries = 0;
    ok = ok && png_get_PLTE(png, info, &palette, &entries) == PNG_INFO_PLTE;
    if (ok) {
        out.width = static_cast<int>(png_get_image_width(png, info));
        out.height = static_cast<int>(png_get_image_height(png, info));
        for (int i = 0; i < entries; ++i)
            out.palette.push_back(std::uint32_t{palette[i].red} << 16 | std::uint32_t{palette[i].green} << 8 |
                                  palette[i].blue);
        out.indices.resize(static_cast<std::size_t>(out.width) * out.height);
        for (int y = 0; y < out.height; ++y)
            png_read_row(png, &out.indices[static_cast<std::size_t>(y) * out.width], nullptr);
        // Reads on to the end chunk, so a file cut short after its last row fails as well.
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

}  // namespace

std::vector<std::uint32_t> Png::rgb() const {
    std::vector<std::uint32_t> out(indices.size());
    // An index beyond the palette gives black instead of a read out of range.
    for (std::size_t i = 0; i < indices.size(); ++i) out[i] = indices[i] < palette.size() ? palette[indices[i]] : 0;
    return out;
}

std::optional<Png> readPng(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    Png png;
    const bool ok = decode(f, png);
    std::fclose(f);
    if (!ok) return std::nullopt;
    return png;
}

}  // namespace demo3d::testing
