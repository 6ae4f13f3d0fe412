// Kitty pictures: the whole screen as one image under the text, replaced
// whenever it changes.
#include "display/backends/terminal/kitty.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "display/backends/terminal/pixelpainter.h"

namespace demo3d::display::term {

namespace {

// Deletes every image we placed, without a reply.
constexpr char kDeleteImages[] = "\x1b_Ga=d,q=2\x1b\\";

// The screen's pixels in [x0, x1) x [y0, y1) as RGB.
void toRgb(const std::uint8_t* screen, int w, int x0, int y0, int x1, int y1, std::vector<std::uint8_t>& rgb) {
    rgb.resize(static_cast<std::size_t>(x1 - x0) * (y1 - y0) * 3);
    std::size_t k = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t c = kPalette[screen[static_cast<std::size_t>(y) * w + x]];
            rgb[k++] = static_cast<std::uint8_t>(c >> 16);
            rgb[k++] = static_cast<std::uint8_t>(c >> 8);
            rgb[k++] = static_cast<std::uint8_t>(c);
        }
}

class KittyPainter : public PixelPainter {
public:
    KittyPainter(ColorDepth depth, bool edits) : PixelPainter(depth), edits_(edits) {}
    void invalidate() override {
        PixelPainter::invalidate();
        shown_.clear();
    }
    void leave(std::string& out) override { out += kDeleteImages; }

protected:
    void clearScreen(std::string& out) override {
        out += kDeleteImages;
        PixelPainter::clearScreen(out);
        shown_.clear();
    }
    // The image lies under the text (z=-1), so it covers no text cells.
    // After the first, only the rectangles that changed are sent, as edits
    // of the image kitty holds.
    void image(const std::uint8_t* screen, int w, int h, const Layout& layout, const TermSize& /*size*/,
               const std::vector<std::uint8_t>& /*textChanged*/, std::vector<std::uint8_t>& /*repainted*/,
               std::string& out) override {
        const std::size_t n = static_cast<std::size_t>(w) * h;
        if (!edits_ && shown_.size() == n && std::equal(screen, screen + n, shown_.begin())) return;
        if (shown_.size() != n || !edits_) {
            shown_.assign(screen, screen + n);
            toRgb(screen, w, 0, 0, w, h, rgb_);
            out += "\x1b[0m\x1b[" + std::to_string(layout.top + 1) + ";" + std::to_string(layout.left + 1) + "H";
            encodeKittyImage(rgb_.data(), w, h, layout.width, layout.height, out);
            return;
        }
        for (const Rect& r : changes(screen, w, h)) {
            toRgb(screen, w, r.x0, r.y0, r.x1, r.y1, rgb_);
            encodeKittyEdit(rgb_.data(), r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, out);
            for (int y = r.y0; y < r.y1; ++y)
                std::copy(screen + static_cast<std::size_t>(y) * w + r.x0,
                          screen + static_cast<std::size_t>(y) * w + r.x1,
                          shown_.begin() + static_cast<std::ptrdiff_t>(y) * w + r.x0);
        }
    }

private:
    struct Rect {
        int x0, y0, x1, y1;
    };
    // What differs from the image kitty holds, as rectangles within bands of
    // rows: runs of changed columns joined across gaps (each edit costs its
    // keys and a compressed stream of its own, and black packs to little):
    // in practice bands of the whole width.
    std::vector<Rect> changes(const std::uint8_t* screen, int w, int h) {
        constexpr int kBand = 32, kGap = 640;
        std::vector<Rect> found;
        column_.resize(static_cast<std::size_t>(w));
        for (int b = 0; b < h; b += kBand) {
            const int e = std::min(b + kBand, h);
            std::fill(column_.begin(), column_.end(), 0);
            int top = e, bottom = b;
            for (int y = b; y < e; ++y) {
                const std::uint8_t* now = screen + static_cast<std::size_t>(y) * w;
                const std::uint8_t* was = shown_.data() + static_cast<std::size_t>(y) * w;
                if (std::equal(now, now + w, was)) continue;
                top = std::min(top, y), bottom = y + 1;
                for (int x = 0; x < w; ++x) column_[x] |= now[x] != was[x];
            }
            for (int x = 0; x < w && top < bottom;) {
                if (!column_[x]) {
                    ++x;
                    continue;
                }
                int end = x + 1;
                for (int k = end; k < w && k - end <= kGap; ++k)
                    if (column_[k]) end = k + 1;
                found.push_back(Rect{x, top, end, bottom});
                x = end;
            }
        }
        return found;
    }

    bool edits_;
    std::vector<std::uint8_t> shown_, rgb_, column_;
};

}  // namespace

std::unique_ptr<Painter> makeKittyPainter(ColorDepth depth, bool edits) {
    return std::make_unique<KittyPainter>(depth, edits);
}

bool isKitty(const char* term, const char* windowId) {
    return (windowId && *windowId) || (term && std::string_view(term).starts_with("xterm-kitty"));
}

namespace {

// The command with `keys`, then the data zlib-compressed, in base64 chunks
// of at most 4096 bytes; only the first chunk carries the keys.
void appendCommand(const std::string& keys, const std::uint8_t* rgb, std::size_t size, std::string& out) {
    // Runs of one byte only (Z_RLE): the screen is mostly black, and this
    // packs it nearly as well as the usual search, at a third of the time.
    std::vector<Bytef> packed(compressBound(size));
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) throw std::runtime_error("zlib failed");
    z.next_in = const_cast<Bytef*>(rgb);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    const int packedAll = deflate(&z, Z_FINISH);
    const uLong packedSize = z.total_out;
    deflateEnd(&z);
    if (packedAll != Z_STREAM_END) throw std::runtime_error("zlib failed");
    static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string data;
    data.reserve((packedSize + 2) / 3 * 4);
    for (uLong i = 0; i < packedSize; i += 3) {
        const unsigned b0 = packed[i], b1 = i + 1 < packedSize ? packed[i + 1] : 0,
                       b2 = i + 2 < packedSize ? packed[i + 2] : 0;
        data += kBase64[b0 >> 2];
        data += kBase64[((b0 & 3) << 4) | (b1 >> 4)];
        data += i + 1 < packedSize ? kBase64[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        data += i + 2 < packedSize ? kBase64[b2 & 63] : '=';
    }
    constexpr std::size_t kChunk = 4096;
    for (std::size_t at = 0; at < data.size() || at == 0; at += kChunk) {
        const bool last = at + kChunk >= data.size();
        out += "\x1b_G";
        if (at == 0) out += keys;
        out += last ? "m=0;" : "m=1;";
        out.append(data, at, kChunk);
        out += "\x1b\\";
        if (last) break;
    }
}

}  // namespace

void encodeKittyImage(const std::uint8_t* rgb, int w, int h, int cols, int rows, std::string& out) {
    // One image, id 1, replaced at each frame; below the text (z=-1); the
    // cursor stays where it was (C=1); no replies (q=2).
    appendCommand("a=T,f=24,o=z,i=1,p=1,q=2,C=1,z=-1,s=" + std::to_string(w) + ",v=" + std::to_string(h) +
                      ",c=" + std::to_string(cols) + ",r=" + std::to_string(rows) + ",",
                  rgb, static_cast<std::size_t>(w) * h * 3, out);
}

void encodeKittyEdit(const std::uint8_t* rgb, int x, int y, int w, int h, std::string& out) {
    // Frame 1 of image 1 (r=1); opaque pixels replace those under them.
    appendCommand("a=f,r=1,f=24,o=z,i=1,q=2,x=" + std::to_string(x) + ",y=" + std::to_string(y) +
                      ",s=" + std::to_string(w) + ",v=" + std::to_string(h) + ",",
                  rgb, static_cast<std::size_t>(w) * h * 3, out);
}

}  // namespace demo3d::display::term
