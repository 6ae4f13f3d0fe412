// A GIF decoded with giflib's reader, every frame composed as a viewer shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo3d::testing {

struct GifFrame {
    std::vector<std::uint8_t> screen;  // the whole canvas after this frame
    int left = 0, top = 0, width = 0, height = 0;
    int delayCs = 0;
    int transparent = -1;
    int disposal = 0;
};

struct DecodedGif {
    std::string version;  // "GIF89a"
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> palette;  // 0xRRGGBB
    bool loopsForever = false;
    std::vector<GifFrame> frames;

    long totalCs() const;
};

// False with `why` when giflib cannot read it, or it is not what we write
// (a local colour table, an interlaced frame, a frame off the canvas).
bool decodeGif(const std::vector<std::uint8_t>& bytes, DecodedGif& gif, std::string& why);
bool decodeGifFile(const std::string& path, DecodedGif& gif, std::string& why);

}  // namespace demo3d::testing
