// GIF's LZW compression for 16-colour pixels. giflib's own compressor gets the
// same bytes out but spends most of a recording in its hash table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace demo3d::outputs {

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
    // Rows of next_ that may hold codes: only these need clearing.
    std::size_t rowsUsed_ = 0;
    // runs_[p][k - 1] is the code of p repeated k times, for k up to runLength_[p]:
    // a run of one colour is walked in one step instead of a lookup a pixel.
    std::vector<std::uint16_t> runs_;
    int runLength_[16] = {};
};

}  // namespace demo3d::outputs
