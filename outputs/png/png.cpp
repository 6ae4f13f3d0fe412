// Captures as PNG files through libpng, encoded in memory and then written whole.
#include "outputs/png/png.h"

#include <png.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "process/quote.h"

namespace demo3d::outputs {

namespace {

// Encoded in memory, so that libpng never sees the file: a failed write is
// ours to report with its reason, and libpng prints nothing of its own.
struct Encoding {
    std::vector<std::uint8_t> bytes;
    const char* error = nullptr;
};

void append(png_structp png, png_bytep data, png_size_t size) {
    auto* e = static_cast<Encoding*>(png_get_io_ptr(png));
    e->bytes.insert(e->bytes.end(), data, data + size);
}

void noFlush(png_structp) {}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    static_cast<Encoding*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; everything that needs cleaning up lives
// outside this function.
bool encode(Encoding& e, const display::Framebuffer& screen) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &e, onError, onWarning);
    if (!png) {
        e.error = "cannot start the PNG encoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (!e.error) e.error = "the PNG encoder failed";
        return false;
    }
    png_set_write_fn(png, &e, append, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(screen.width()), static_cast<png_uint_32>(screen.height()), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        palette[i].red = static_cast<png_byte>(display::kPalette[i] >> 16);
        palette[i].green = static_cast<png_byte>(display::kPalette[i] >> 8);
        palette[i].blue = static_cast<png_byte>(display::kPalette[i]);
    }
    png_set_PLTE(png, info, palette, 16);
    // An EGA screen was shown at 4:3, its pixels taller than wide: 48 across
    // to 35 down says so to viewers that honour it.
    if (screen.width() == 640 && screen.height() == 350) png_set_pHYs(png, info, 48, 35, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (int y = 0; y < screen.height(); ++y) {
        png_write_row(png, screen.pixels().data() + static_cast<std::size_t>(y) * screen.width());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const display::Framebuffer& screen, OutputFile& file, const std::string& path, std::string& why) {
    Encoding e;
    if (!encode(e, screen)) {
        why = process::quote(path) + ": " + e.error;
        file.abandon();
        return false;
    }
    if (!file.write(e.bytes.data(), e.bytes.size(), why)) {
        file.abandon();
        return false;
    }
    return file.commit(why);
}

bool writePng(const display::Framebuffer& screen, const std::string& path, std::string& why) {
    const std::unique_ptr<OutputFile> file = makeOutputFile();
    if (!file->open(path, why)) return false;
    return writePng(screen, *file, path, why);
}

}  // namespace demo3d::outputs
