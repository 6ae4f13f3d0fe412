// Frame differencing and the giflib calls that write an animated GIF.
#include "outputs/gif/encoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "display/framebuffer.h"

namespace demo3d::outputs {

namespace {

std::string gifError(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "giflib error " + std::to_string(code);
}

// Loads eight pixels at once; memcpy keeps this valid at any address. Results are only compared
// for equality, so byte order does not matter.
std::uint64_t word(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The smallest rectangle holding every pixel where `next` differs from
// `shown`; width 0 when they are the same.
Rect changedRect(const std::uint8_t* next, const std::uint8_t* shown, int width, int height) {
    // Offsets are worked out in size_t because 65535 x 65535 pixels would overflow an int.
    const std::size_t w = static_cast<std::size_t>(width);
    auto row = [&](const std::uint8_t* p, int y) { return p + static_cast<std::size_t>(y) * w; };
    int top = 0;
    while (top < height && std::memcmp(row(next, top), row(shown, top), w) == 0) ++top;
    // Past this check some row differs, so the upward scan below needs no bound of its own: it
    // stops at `top` at the latest.
    if (top == height) return {};
    int bottom = height - 1;
    while (std::memcmp(row(next, bottom), row(shown, bottom), w) == 0) --bottom;
    // Starts as an empty span that each row can only widen. If row one differs at x = 5 and row
    // two at x = 2 and 9, left goes 5, then 2, and right goes 5, then 9, which gives a width of 8.
    int left = width;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* a = row(next, y);
        const std::uint8_t* b = row(shown, y);
        // Each row only needs looking at outside what is already known to change.
        int x = 0;
        while (x + 8 <= left && word(a + x) == word(b + x)) x += 8;
        while (x < left && a[x] == b[x]) ++x;
        if (x < left) left = x;
        // Scans back from the right edge and stops at the known right column. The eight-pixel step
        // is taken only while the whole word lies beyond that column.
        int r = width;  // one past
        while (r - 8 > right + 1 && word(a + r - 8) == word(b + r - 8)) r -= 8;
        while (r - 1 > right && a[r - 1] == b[r - 1]) --r;
        if (r - 1 > right) right = r - 1;
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

// How often a rectangle's pixel stream changes value: written as it is, and
// with every unchanged pixel transparent. LZW's output grows with these.
struct Runs {
    long opaque = 0;
    long hidden = 0;
};

// Counts value changes between neighbours in one row; the first pixel has none before it. With
// next 1 2 3 9 over shown 1 2 3 4, opaque is 3 but hidden is 1, because the three unchanged pixels
// become one transparent run.
Runs countRuns(const std::uint8_t* next, const std::uint8_t* shown, std::size_t n) {
    long opaque = 0;
    long hidden = 0;
    for (std::size_t x = 1; x < n; ++x) {
        const bool same = next[x] == next[x - 1];
        const bool changed = next[x] != shown[x];
        const bool changedBefore = next[x - 1] != shown[x - 1];
        opaque += !same;
        // A hidden run breaks where changed meets unchanged, or between two changed pixels of
        // different colours. Two unchanged neighbours never break it, whatever their colours.
        hidden += (changed != changedBefore) | (changed & changedBefore & !same);
    }
    return {opaque, hidden};
}

// The colours that changed pixels take, as bits.
unsigned changedColours(const std::uint8_t* next, const std::uint8_t* shown, std::size_t n) {
    unsigned used = 0;
    std::size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        if (word(next + x) == word(shown + x)) continue;
        for (std::size_t i = x; i < x + 8; ++i) {
            // The mask keeps the shift within 0..15, so a full set of colours is exactly 0xffff.
            if (next[i] != shown[i]) used |= 1u << (next[i] & 15);
        }
    }
    for (; x < n; ++x) {
        if (next[x] != shown[x]) used |= 1u << (next[x] & 15);
    }
    return used;
}

}  // namespace

// The header goes out through the sink before the constructor returns, so whatever the sink uses
// must be ready by then. Failures are left in error_, and addFrame and finish then refuse to work.
GifEncoder::GifEncoder(int width, int height, Sink sink, Frames frames)
    : width_(width), height_(height), sink_(std::move(sink)), mode_(frames) {
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
        error_ = "a GIF cannot be " + std::to_string(width) + "x" + std::to_string(height);
        return;
    }
    // The zeros are never compared with a frame: the first one is stored whole and then copied
    // over them.
    canvas_.assign(static_cast<std::size_t>(width) * height, 0);
    int code = 0;
    gif_ = EGifOpen(this, &GifEncoder::write, &code);
    if (!gif_) {
        error_ = std::string("cannot start the GIF encoder: ") + gifError(code);
        return;
    }
    // Has to come before the screen descriptor, since the version stamp is written with it.
    EGifSetGifVersion(gif_, true);

    GifColorType colours[16];
    for (int i = 0; i < 16; ++i) {
        colours[i].Red = static_cast<GifByteType>(kPalette[i] >> 16);
        colours[i].Green = static_cast<GifByteType>(kPalette[i] >> 8);
        colours[i].Blue = static_cast<GifByteType>(kPalette[i]);
    }
    ColorMapObject* map = GifMakeMapObject(16, colours);
    if (!map) {
        fail("cannot make the colour table");
        return;
    }
    // An EGA screen was shown at 4:3: pixels (32 + 15) / 64 as wide as tall.
    if (width == 640 && height == 350) gif_->AspectByte = 32;
    const int put = EGifPutScreenDesc(gif_, width, height, 8, 0, map);
    // giflib keeps its own copy of the map, so ours is freed whether or not the header was
    // written.
    GifFreeMapObject(map);
    if (put != GIF_OK) {
        fail("cannot write the GIF header");
        return;
    }
    // The NETSCAPE2.0 block with a loop count of 0: play forever.
    static const GifByteType kLoop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") != GIF_OK || EGifPutExtensionBlock(gif_, 3, kLoop) != GIF_OK ||
        EGifPutExtensionTrailer(gif_) != GIF_OK) {
        fail("cannot write the GIF header");
    }
}

GifEncoder::~GifEncoder() {
    if (gif_) {
        int code = 0;
        // Not finished: only the memory goes, nothing more reaches the sink.
        sink_ = nullptr;
        EGifCloseFile(gif_, &code);
    }
}

// Keeps the first reason and ignores later ones. A refused call counts too: a bad delay, or a
// frame after finish(), leaves ok() false for good.
bool GifEncoder::fail(const char* what) {
    if (error_.empty()) {
        error_ = what;
        if (gif_ && gif_->Error != 0) error_ += std::string(": ") + gifError(gif_->Error);
    }
    return false;
}

// giflib's output callback; UserData is the `this` given to EGifOpen. Returning 0 reports that no
// bytes were taken.
int GifEncoder::write(GifFileType* gif, const std::uint8_t* data, int size) {
    auto* self = static_cast<GifEncoder*>(gif->UserData);
    if (!self->sink_) return 0;
    return self->sink_(data, static_cast<std::size_t>(size)) ? size : 0;
}

bool GifEncoder::addFrame(const std::uint8_t* pixels, int delayCs) {
    if (!ok()) return false;
    if (!gif_) return fail("the GIF is already finished");
    if (delayCs < 0 || delayCs > 65535) return fail("a GIF frame delay must be 0 to 65535 hundredths");

    const std::size_t w = static_cast<std::size_t>(width_);
    Rect rect{0, 0, width_, height_};
    int transparent = NO_TRANSPARENT_COLOR;
    if (mode_ == Frames::changes && frames_ > 0) {
        rect = changedRect(pixels, canvas_.data(), width_, height_);
        // Nothing changed: a GIF frame still needs one pixel.
        if (rect.width == 0) rect = {0, 0, 1, 1};
    }
    rect_.resize(static_cast<std::size_t>(rect.width) * rect.height);

    // A single pixel has no neighbour to form a run with, so it is stored opaque, also when it
    // only stands in for an unchanged screen.
    if (mode_ == Frames::whole || frames_ == 0 || (rect.width == 1 && rect.height == 1)) {
        for (int y = 0; y < rect.height; ++y) {
            std::memcpy(rect_.data() + static_cast<std::size_t>(y) * rect.width,
                        pixels + (rect.top + y) * w + rect.left, static_cast<std::size_t>(rect.width));
        }
    } else {
        // First pass over the rectangle: measures both ways of writing it and gathers the colours
        // that must stay visible.
        unsigned used = 0;
        Runs runs;
        for (int y = rect.top; y < rect.top + rect.height; ++y) {
            const std::uint8_t* a = pixels + y * w + rect.left;
            const std::uint8_t* b = canvas_.data() + y * w + rect.left;
            used |= changedColours(a, b, static_cast<std::size_t>(rect.width));
            const Runs row = countRuns(a, b, static_cast<std::size_t>(rect.width));
            runs.opaque += row.opaque;
            runs.hidden += row.hidden;
        }
        // The transparent index must be a colour no changed pixel takes. Which
        // way is smaller is foretold well enough by the runs, without encoding twice.
        if (runs.hidden < runs.opaque && used != 0xffff) transparent = std::countr_one(used);
        // With colours 0, 1 and 3 in use, used is 0b1011 and countr_one gives 2. An unchanged
        // pixel may itself be colour 2, which does no harm as it is written transparent anyway. In
        // the opaque case t is not read.
        const std::uint8_t t = static_cast<std::uint8_t>(transparent);
        std::uint8_t* out = rect_.data();
        for (int y = rect.top; y < rect.top + rect.height; ++y) {
            const std::uint8_t* a = pixels + y * w + rect.left;
            const std::uint8_t* b = canvas_.data() + y * w + rect.left;
            if (transparent == NO_TRANSPARENT_COLOR) {
                std::memcpy(out, a, static_cast<std::size_t>(rect.width));
            } else {
                for (int x = 0; x < rect.width; ++x) out[x] = a[x] != b[x] ? a[x] : t;
            }
            out += rect.width;
        }
    }

    GraphicsControlBlock gcb{};
    // Each frame stays on screen under the next one. Both the cropping and the transparent pixels
    // depend on this.
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delayCs;
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    const std::size_t extLen = EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extLen), ext) != GIF_OK ||
        EGifPutImageDesc(gif_, rect.left, rect.top, rect.width, rect.height, false, nullptr) != GIF_OK || !putCodes()) {
        return fail("cannot write a GIF frame");
    }
    // Copied from `pixels`, not rect_, which may hold the transparent index. Outside the rectangle
    // the canvas already matches.
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
        std::memcpy(canvas_.data() + y * w + rect.left, pixels + y * w + rect.left,
                    static_cast<std::size_t>(rect.width));
    }
    ++frames_;
    return true;
}

bool GifEncoder::putCodes() {
    lzw_.compress(rect_.data(), rect_.size(), codes_);
    // giflib frames the codes in sub-blocks of up to 255 bytes, a length first.
    GifByteType block[256];
    // 600 bytes of codes go out as blocks of 255, 255 and 90.
    for (std::size_t at = 0; at < codes_.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes_.size() - at);
        block[0] = static_cast<GifByteType>(n);
        std::memcpy(block + 1, codes_.data() + at, n);
        const int put = at == 0 ? EGifPutCode(gif_, 4, block) : EGifPutCodeNext(gif_, block);
        if (put != GIF_OK) return false;
    }
    // The null block writes the zero length that ends the image data.
    return EGifPutCodeNext(gif_, nullptr) == GIF_OK;
}

bool GifEncoder::finish() {
    if (!ok()) return false;
    if (!gif_) return fail("the GIF is already finished");
    int code = 0;
    const int closed = EGifCloseFile(gif_, &code);
    // Cleared whatever the result, so that the destructor does not close it again. For the same
    // reason the error below comes from `code` and not from gif_->Error.
    gif_ = nullptr;
    if (closed != GIF_OK) {
        error_ = std::string("cannot finish the GIF: ") + gifError(code);
        return false;
    }
    return true;
}

}  // namespace demo3d::outputs
