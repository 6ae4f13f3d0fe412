/*
 * Encodes the screen through libpng into an OutputFile, which puts the picture in place only if
 * every step succeeded. The descriptor passes from OutputFile to a stdio stream, and after fclose
 * the calls to OutputFile must say it is already closed.
 */
#include "screens/display/capture/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "screens/display/capture/outfile.h"

namespace demo3d::display {

namespace {

// libpng reports errors by longjmp; everything that needs cleaning up lives
// outside this function.
bool encode(std::FILE* out, const Framebuffer& screen, std::string& why) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        why = "cannot start the PNG encoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // A libpng error in any later call lands back here with a nonzero setjmp, so this one branch
    // frees the structs for them all. A null `info` is tested first and skips setjmp.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        why = "the PNG encoder failed";
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(screen.width()), static_cast<png_uint_32>(screen.height()), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        // The cast keeps the low byte: 0xAA5500 gives red 0xAA, green 0x55, blue 0x00.
        palette[i].red = static_cast<png_byte>(kPalette[i] >> 16);
        palette[i].green = static_cast<png_byte>(kPalette[i] >> 8);
        palette[i].blue = static_cast<png_byte>(kPalette[i]);
    }
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    for (int y = 0; y < screen.height(); ++y) {
        // At 8 bits a pixel a framebuffer row already has the layout libpng wants, so it is passed
        // without conversion.
        png_write_row(png, screen.pixels().data() + static_cast<std::size_t>(y) * screen.width());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const Framebuffer& screen, const std::string& path, std::string& why) {
    OutputFile file;
    if (!file.open(path, why)) return false;
    std::FILE* out = ::fdopen(file.fd(), "wb");
    if (!out) {
        why = path + ": " + std::strerror(errno);
        // No stream took the descriptor, so the destructor of `file` closes it and removes the
        // temporary file.
        return false;
    }
    bool ok = encode(out, screen, why);
    // Buffered bytes may fail only now, when they reach the disk. An earlier encoder message is
    // kept, being the first cause.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        if (ok) why = path + ": " + std::strerror(errno);
        ok = false;
    }
    // fclose owns the descriptor from here on.
    if (std::fclose(out) != 0 && ok) {
        why = path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        // Encoder messages lack the path; the stdio ones already start with it.
        if (why.rfind(path, 0) != 0) why = path + ": " + why;
        file.abandon(true);
        return false;
    }
    return file.commit(why, true);
}

}  // namespace demo3d::display
