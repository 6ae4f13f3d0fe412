// Kitty pictures: the whole screen as one image under the text, replaced
// whenever it changes.
#include "display/backends/terminal/kitty.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "display/backends/terminal/pixelpainter.h"

namespace demo3d::display::term {

namespace {

// Deletes every image we placed, without a reply.
constexpr char kDeleteImages[] = "\x1b_Ga=d,q=2\x1b\\";

class KittyPainter : public PixelPainter {
public:
    using PixelPainter::PixelPainter;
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
    void image(const std::uint8_t* screen, int w, int h, const Layout& layout, const TermSize& /*size*/,
               const std::vector<std::uint8_t>& /*textChanged*/, std::vector<std::uint8_t>& /*repainted*/,
               std::string& out) override {
        const std::size_t n = static_cast<std::size_t>(w) * h;
        if (shown_.size() == n && std::equal(screen, screen + n, shown_.begin())) return;
        shown_.assign(screen, screen + n);
        rgb_.resize(n * 3);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t c = kPalette[screen[i]];
            rgb_[3 * i] = static_cast<std::uint8_t>(c >> 16);
            rgb_[3 * i + 1] = static_cast<std::uint8_t>(c >> 8);
            rgb_[3 * i + 2] = static_cast<std::uint8_t>(c);
        }
        out += "\x1b[0m\x1b[" + std::to_string(layout.top + 1) + ";" + std::to_string(layout.left + 1) + "H";
        encodeKittyImage(rgb_.data(), w, h, layout.width, layout.height, out);
    }

private:
    std::vector<std::uint8_t> shown_, rgb_;
};

}  // namespace

std::unique_ptr<Painter> makeKittyPainter(ColorDepth depth) { return std::make_unique<KittyPainter>(depth); }

void encodeKittyImage(const std::uint8_t* rgb, int w, int h, int cols, int rows, std::string& out) {
    const uLong size = static_cast<uLong>(w) * h * 3;
    std::vector<Bytef> packed(compressBound(size));
    uLongf packedSize = packed.size();
    if (compress2(packed.data(), &packedSize, rgb, size, 1) != Z_OK) throw std::runtime_error("zlib failed");
    static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string data;
    data.reserve((packedSize + 2) / 3 * 4);
    for (uLongf i = 0; i < packedSize; i += 3) {
        const unsigned b0 = packed[i], b1 = i + 1 < packedSize ? packed[i + 1] : 0,
                       b2 = i + 2 < packedSize ? packed[i + 2] : 0;
        data += kBase64[b0 >> 2];
        data += kBase64[((b0 & 3) << 4) | (b1 >> 4)];
        data += i + 1 < packedSize ? kBase64[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        data += i + 2 < packedSize ? kBase64[b2 & 63] : '=';
    }
    // One image, id 1, replaced at each frame; below the text (z=-1); the
    // cursor stays where it was (C=1); no replies (q=2).
    constexpr std::size_t kChunk = 4096;
    for (std::size_t at = 0; at < data.size() || at == 0; at += kChunk) {
        const bool last = at + kChunk >= data.size();
        out += "\x1b_G";
        if (at == 0) {
            out += "a=T,f=24,o=z,i=1,p=1,q=2,C=1,z=-1,s=" + std::to_string(w) + ",v=" + std::to_string(h) +
                   ",c=" + std::to_string(cols) + ",r=" + std::to_string(rows) + ",";
        }
        out += last ? "m=0;" : "m=1;";
        out.append(data, at, kChunk);
        out += "\x1b\\";
        if (last) break;
    }
}

}  // namespace demo3d::display::term
