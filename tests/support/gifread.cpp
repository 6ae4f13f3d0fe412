// Decodes test GIFs with giflib's own reader, so a fault in our encoder is not
// hidden by the same fault in a reader of ours.
#include "tests/support/gifread.h"

#include <gif_lib.h>

#include <cstring>

#include "tests/support/files.h"

namespace demo3d::testing {

namespace {

// The memory giflib reads from and how far it has got. The bytes are borrowed and must outlive the
// decoder; `at` stays within their size.
struct Reader {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
};

// giflib's read callback. Near the end it hands over what is left: a request for 10 bytes with 4
// remaining returns 4 and the next returns 0, a shortfall giflib reports as an error.
int readBytes(GifFileType* gif, GifByteType* out, int size) {
    auto* r = static_cast<Reader*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), r->bytes->size() - r->at);
    std::memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
    return static_cast<int>(n);
}

}  // namespace

long DecodedGif::totalCs() const {
    long total = 0;
    for (const GifFrame& f : frames) total += f.delayCs;
    return total;
}

// Resets `out` first and fills it stage by stage, so after a false return it may hold part of the
// picture.
bool decodeGif(const std::vector<std::uint8_t>& bytes, DecodedGif& out, std::string& why) {
    out = {};
    if (bytes.size() >= 6) out.version.assign(bytes.begin(), bytes.begin() + 6);
    Reader reader{&bytes};
    int code = 0;
    GifFileType* gif = DGifOpen(&reader, readBytes, &code);
    if (!gif) {
        why = GifErrorString(code);
        return false;
    }
    // Closes the decoder on every return below. It is declared after `reader`, so it is destroyed
    // first, while the callback's data still exists.
    struct Closer {
        GifFileType* g;
        ~Closer() {
            int c = 0;
            DGifCloseFile(g, &c);
        }
    } closer{gif};
    if (DGifSlurp(gif) != GIF_OK) {
        why = GifErrorString(gif->Error);
        return false;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    if (gif->SColorMap) {
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            out.palette.push_back(std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue);
        }
    }
    // The loop request is an application block followed by its data block, so neighbours are
    // looked at in pairs. The count is two bytes, low byte first: 1, 0, 0 means for ever, while 1,
    // 3, 0 is a finite count.
    for (int i = 0; i < gif->ImageCount && !out.loopsForever; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& app = image.ExtensionBlocks[e];
            const ExtensionBlock& sub = image.ExtensionBlocks[e + 1];
            if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
                std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && sub.ByteCount == 3 && sub.Bytes[0] == 1) {
                out.loopsForever = sub.Bytes[1] == 0 && sub.Bytes[2] == 0;
            }
        }
    }

    // Holds palette indices and is carried from frame to frame, so a transparent pixel keeps what
    // an earlier frame put there.
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(out.width) * out.height, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        if (d.ColorMap || d.Interlace) {
            why = "frame " + std::to_string(i) + " has a local colour table or is interlaced";
            return false;
        }
        // Keeps the writes into `canvas` below within its bounds.
        if (d.Left < 0 || d.Top < 0 || d.Width <= 0 || d.Height <= 0 || d.Left + d.Width > out.width ||
            d.Top + d.Height > out.height) {
            why = "frame " + std::to_string(i) + " lies off the canvas";
            return false;
        }
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        // A frame without a control block ends up with delay 0 and transparent index -1, which no
        // pixel equals.
        DGifSavedExtensionToGCB(gif, i, &gcb);
        GifFrame frame;
        frame.left = d.Left;
        frame.top = d.Top;
        frame.width = d.Width;
        frame.height = d.Height;
        frame.delayCs = gcb.DelayTime;
        frame.transparent = gcb.TransparentColor;
        frame.disposal = gcb.DisposalMode;
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const std::uint8_t v = image.RasterBits[static_cast<std::size_t>(y) * d.Width + x];
                if (v == gcb.TransparentColor) continue;
                // On a canvas 10 wide, pixel (3, 0) of a frame at left 2, top 1 lands on 1 * 10 +
                // 2 + 3 = 15.
                canvas[static_cast<std::size_t>(d.Top + y) * out.width + d.Left + x] = v;
            }
        }
        frame.screen = canvas;
        out.frames.push_back(std::move(frame));
    }
    return true;
}

bool decodeGifFile(const std::string& path, DecodedGif& gif, std::string& why) {
    const std::string text = readFile(path);
    if (text.empty()) {
        why = path + ": cannot be read, or empty";
        return false;
    }
    return decodeGif(std::vector<std::uint8_t>(text.begin(), text.end()), gif, why);
}

}  // namespace demo3d::testing
