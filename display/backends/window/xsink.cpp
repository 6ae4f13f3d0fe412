// X images in the window's own visual.
#include "display/backends/window/xsink.h"

#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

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

// A server that cannot reach our shared memory says so by an error.
bool shmRefused = false;
int onShmError(Display*, XErrorEvent*) {
    shmRefused = true;
    return 0;
}

// Shared memory only where the server runs on this machine.
bool localDisplay(Display* display) {
    const char* name = DisplayString(display);
    return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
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
    if (!gc_ || !x_.sync || !localDisplay(display_)) return;
    // SDL keeps libXext loaded while its video is up; this holds it as long.
    shm_.library = dlopen("libXext.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!shm_.library) shm_.library = dlopen("libXext.so.6", RTLD_LAZY);
    if (!shm_.library) return;
    auto find = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(shm_.library, name));
        return fn != nullptr;
    };
    shm_.usable = find(shm_.query, "XShmQueryExtension") && find(shm_.createImage, "XShmCreateImage") &&
                  find(shm_.attach, "XShmAttach") && find(shm_.detach, "XShmDetach") &&
                  find(shm_.putImage, "XShmPutImage") && shm_.query(display_);
}

ImageSink::~ImageSink() {
    dropImage(gc_ != nullptr);
    if (gc_) x_.freeGC(display_, gc_);
    if (shm_.library) dlclose(shm_.library);
}

void ImageSink::dropImage(bool askServer) {
    if (!image_) return;
    if (shm_.attached) {
        // The server lets go of its mapping when it comes to this; ours goes now.
        if (askServer) shm_.detach(display_, &shm_.segment);
        shmdt(shm_.segment.shmaddr);
        shm_.attached = false;
    }
    // Our buffer, not Xlib's to free.
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
}

bool ImageSink::makeSharedImage(Size out) {
    image_ = shm_.createImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shm_.segment,
                              static_cast<unsigned>(out.w), static_cast<unsigned>(out.h));
    if (!image_) return false;
    const std::size_t bytes = static_cast<std::size_t>(image_->bytes_per_line) * out.h;
    shm_.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* at = shm_.segment.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(shm_.segment.shmid, nullptr, 0);
    bool refused = at == reinterpret_cast<void*>(-1);
    if (!refused) {
        shm_.segment.shmaddr = image_->data = static_cast<char*>(at);
        shm_.segment.readOnly = False;
        shmRefused = false;
        const XErrorHandlerFn before = x_.setErrorHandler(onShmError);
        shm_.attach(display_, &shm_.segment);
        x_.sync(display_, False);
        x_.setErrorHandler(before);
        refused = shmRefused;
        if (refused) shmdt(at);
    }
    // Freed once both sides have let go.
    if (shm_.segment.shmid >= 0) shmctl(shm_.segment.shmid, IPC_RMID, nullptr);
    if (refused) {
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
        // Not tried again for each size.
        shm_.usable = false;
        return false;
    }
    shm_.attached = true;
    return true;
}

bool ImageSink::makeImage(Size out) {
    if (image_ && image_->width == out.w && image_->height == out.h) return true;
    dropImage(true);
    if (!shm_.usable || !makeSharedImage(out)) {
        image_ = x_.createImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                                static_cast<unsigned>(out.w), static_cast<unsigned>(out.h), 32, 0);
        if (!image_) return false;
        data_.assign(static_cast<std::size_t>(image_->bytes_per_line) * out.h, 0);
        image_->data = data_.data();
    }
    const std::uint16_t one = 1;
    const bool littleEndian = *reinterpret_cast<const std::uint8_t*>(&one) == 1;
    native_ = (image_->byte_order == LSBFirst) == littleEndian;
    return true;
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
    const std::size_t slot = (argb * 2654435761u) >> 24;
    if (cellKeys_[slot] == argb) return cellValues_[slot];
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
    cellKeys_[slot] = argb;
    cellValues_[slot] = cells_[static_cast<std::size_t>(best)];
    return cellValues_[slot];
}

void ImageSink::convert(const std::uint32_t* pixels, int pitch, const SDL_Rect& r) {
    // The window may have shrunk since the picture was drawn.
    const int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
    const int x1 = std::min(r.x + r.w, image_->width), y1 = std::min(r.y + r.h, image_->height);
    for (int y = y0; y < y1 && x0 < x1; ++y) {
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
}

void ImageSink::send(const std::uint32_t* pixels, int pitch, const std::vector<SDL_Rect>& drawn,
                     const std::vector<SDL_Rect>& rects) {
    if (!gc_ || rects.empty()) return;
    Size out;
    if (!size(out) || out.w <= 0 || out.h <= 0) return;
    const bool fresh = !image_ || image_->width != out.w || image_->height != out.h;
    if (!makeImage(out)) return;
    // The image keeps what it was given: only what was drawn since is turned,
    // all of it into a new one.
    if (fresh) {
        convert(pixels, pitch, {0, 0, out.w, out.h});
    } else {
        for (const SDL_Rect& r : drawn) convert(pixels, pitch, r);
    }
    for (const SDL_Rect& r : rects) {
        const int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
        const int x1 = std::min(r.x + r.w, image_->width), y1 = std::min(r.y + r.h, image_->height);
        if (x1 <= x0 || y1 <= y0) continue;
        const auto w = static_cast<unsigned>(x1 - x0), h = static_cast<unsigned>(y1 - y0);
        if (shm_.attached) {
            shm_.putImage(display_, window_, gc_, image_, x0, y0, x0, y0, w, h, False);
        } else {
            x_.putImage(display_, window_, gc_, image_, x0, y0, x0, y0, w, h);
        }
    }
    if (shm_.attached) {
        // The server has read the pixels before they are turned into again.
        x_.sync(display_, False);
    } else {
        x_.flush(display_);
    }
}

}  // namespace demo3d::display::x11
