// X images in the window's own visual.
#include "display/backends/window/xsink.h"

#include <algorithm>
#include <climits>

#include "display/framebuffer.h"

namespace demo3d::display::x11 {

namespace {

// Where a mask's bits lie: the lowest one and how many.
void maskBits(unsigned long mask, int& shift, int& bits) {
    shift = 0;
    bits = 0;
    if (mask == 0) return;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++bits;
    }
}

}  // namespace

ImageSink::ImageSink(const Xlib& x, Display* display, Window window, SDL_Window* sdlWindow)
    : x_(x), display_(display), window_(window), sdlWindow_(sdlWindow) {
    XWindowAttributes a{};
    if (!x_.drawsImages() || !x_.getWindowAttributes(display_, window_, &a) || !a.visual) return;
    visual_ = a.visual;
    depth_ = a.depth;
    if (visual_->c_class == TrueColor || visual_->c_class == DirectColor) {
        trueColour_ = true;
        const unsigned long masks[3] = {visual_->red_mask, visual_->green_mask, visual_->blue_mask};
        for (int c = 0; c < 3; ++c) {
            int shift = 0, bits = 0;
            maskBits(masks[c], shift, bits);
            if (bits == 0) return;
            const unsigned long top = (1ul << bits) - 1;
            for (unsigned v = 0; v < 256; ++v) channel_[c][v] = (v * top + 127) / 255 << shift;
        }
    } else {
        // Sixteen read-only cells of the window's colour map; a fixed map
        // (StaticColor, StaticGray) answers with its nearest.
        for (int i = 0; i < 16; ++i) {
            const std::uint32_t c = kPalette[i];
            XColor colour{};
            colour.red = static_cast<unsigned short>((c >> 16 & 0xFF) * 257);
            colour.green = static_cast<unsigned short>((c >> 8 & 0xFF) * 257);
            colour.blue = static_cast<unsigned short>((c & 0xFF) * 257);
            colour.flags = DoRed | DoGreen | DoBlue;
            if (!x_.allocColor(display_, a.colormap, &colour)) return;
            cells_[static_cast<std::size_t>(i)] = colour.pixel;
        }
    }
    gc_ = x_.createGC(display_, window_, 0, nullptr);
}

ImageSink::~ImageSink() {
    if (image_) {
        // Our buffer, not Xlib's to free.
        image_->data = nullptr;
        XDestroyImage(image_);
    }
    if (gc_) x_.freeGC(display_, gc_);
}

bool ImageSink::size(Size& out) {
    // As SDL follows it from the window's events: asking the server would be
    // two round trips a frame.
    if (!gc_ || !sdlWindow_) return false;
    SDL_GetWindowSizeInPixels(sdlWindow_, &out.w, &out.h);
    return true;
}

template <typename Convert>
void ImageSink::convertRow(const std::uint32_t* row, char* to, int x0, int x1, int y, Convert convert) {
    // Pixels of whole bytes in this machine's order are written as they are; others through Xlib.
    switch (native_ ? image_->bits_per_pixel : 0) {
        case 32:
            for (int x = x0; x < x1; ++x)
                reinterpret_cast<std::uint32_t*>(to)[x] = static_cast<std::uint32_t>(convert(row[x]));
            break;
        case 16:
            for (int x = x0; x < x1; ++x)
                reinterpret_cast<std::uint16_t*>(to)[x] = static_cast<std::uint16_t>(convert(row[x]));
            break;
        case 8:
            for (int x = x0; x < x1; ++x) to[x] = static_cast<char>(convert(row[x]));
            break;
        default:
            for (int x = x0; x < x1; ++x) XPutPixel(image_, x, y, convert(row[x]));
    }
}

unsigned long ImageSink::cellOf(std::uint32_t argb) {
    if (lastKnown_ && argb == lastArgb_) return lastPixel_;
    const unsigned r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
    // Blended at the picture's edges where it is stretched: the nearest of the 16.
    int best = 0;
    long bestDistance = LONG_MAX;
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t c = kPalette[i];
        const long dr = static_cast<long>(c >> 16 & 0xFF) - r, dg = static_cast<long>(c >> 8 & 0xFF) - g,
                   db = static_cast<long>(c & 0xFF) - b;
        const long d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    lastKnown_ = true;
    lastArgb_ = argb;
    lastPixel_ = cells_[static_cast<std::size_t>(best)];
    return lastPixel_;
}

void ImageSink::send(const std::uint32_t* pixels, int pitch, const std::vector<SDL_Rect>& rects) {
    if (!gc_ || rects.empty()) return;
    Size out;
    if (!size(out) || out.w <= 0 || out.h <= 0) return;
    if (!image_ || image_->width != out.w || image_->height != out.h) {
        if (image_) {
            image_->data = nullptr;
            XDestroyImage(image_);
        }
        image_ = x_.createImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                                static_cast<unsigned>(out.w), static_cast<unsigned>(out.h), 32, 0);
        if (!image_) return;
        data_.assign(static_cast<std::size_t>(image_->bytes_per_line) * out.h, 0);
        image_->data = data_.data();
        const std::uint16_t one = 1;
        const bool littleEndian = *reinterpret_cast<const std::uint8_t*>(&one) == 1;
        native_ = (image_->byte_order == LSBFirst) == littleEndian;
    }
    for (const SDL_Rect& r : rects) {
        // The window may have shrunk since the picture was drawn.
        const int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
        const int x1 = std::min(r.x + r.w, image_->width), y1 = std::min(r.y + r.h, image_->height);
        if (x1 <= x0 || y1 <= y0) continue;
        for (int y = y0; y < y1; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                                     static_cast<std::size_t>(y) * pitch);
            char* to = image_->data + static_cast<std::size_t>(y) * image_->bytes_per_line;
            if (trueColour_) {
                convertRow(row, to, x0, x1, y, [this](std::uint32_t c) {
                    return channel_[0][c >> 16 & 0xFF] | channel_[1][c >> 8 & 0xFF] | channel_[2][c & 0xFF];
                });
            } else {
                convertRow(row, to, x0, x1, y, [this](std::uint32_t c) { return cellOf(c); });
            }
        }
        x_.putImage(display_, window_, gc_, image_, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
                    static_cast<unsigned>(y1 - y0));
    }
    x_.flush(display_);
}

}  // namespace demo3d::display::x11
