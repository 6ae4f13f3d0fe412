// GIF's LZW compression for 16-colour pixels. giflib's own compressor gets the
// same bytes out but spends most of a recording in its hash table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace demo3d::display {

// Minimum code size 4: pixels 0..15, clear 16, end 17.
class Lzw16 {
public:
    Lzw16();
    // The code stream of `pixels` (each 0..15), from the clear code to the end
    // code, as packed bytes without GIF's sub-block lengths.
    void compress(const std::uint8_t* pixels, std::size_t count, std::vector<std::uint8_t>& out);

private:
    void reset();
    // Codes that extend code c by pixel p, 0 for none: a direct table beats hashing.
    std::vector<std::uint16_t> next_;
};

}  // namespace demo3d::display
