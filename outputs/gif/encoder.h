// An animated GIF encoder for our 16-colour screens: each frame after the
// first stores only the rectangle that changed, with transparency where it helps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "outputs/gif/lzw.h"

struct GifFileType;

namespace demo3d::outputs {

class GifEncoder {
public:
    // Takes the encoded bytes in order; false when they could not be kept.
    using Sink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

    enum class Frames {
        changes,  // the changed rectangle, unchanged pixels transparent where that helps
        whole,    // every frame whole and opaque, as a plain encoder would
    };

    // Writes the header: GIF89a, the 16 colours, loop forever. Check ok().
    GifEncoder(int width, int height, Sink sink, Frames frames = Frames::changes);
    ~GifEncoder();
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    // Adds a screen of width * height colour numbers (0..15), shown for
    // `delayCs` hundredths (0..65535).
    bool addFrame(const std::uint8_t* pixels, int delayCs);
    // Writes the trailer; the encoder takes no more frames after it.
    bool finish();

    bool ok() const { return error_.empty(); }
    // Why the encoder stopped, empty while it works.
    const std::string& error() const { return error_; }
    int width() const { return width_; }
    int height() const { return height_; }
    long frames() const { return frames_; }

private:
    bool fail(const char* what);
    bool putCodes();
    static int write(GifFileType* gif, const std::uint8_t* data, int size);

    int width_;
    int height_;
    Sink sink_;
    Frames mode_;
    GifFileType* gif_ = nullptr;
    std::string error_;
    long frames_ = 0;
    // What a viewer shows after the frames so far.
    std::vector<std::uint8_t> canvas_;
    // The rectangle being encoded, as colour indices, and its codes.
    std::vector<std::uint8_t> rect_;
    std::vector<std::uint8_t> codes_;
    Lzw16 lzw_;
};

}  // namespace demo3d::outputs
