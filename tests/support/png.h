// Reading back the palette PNGs the program writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace demo3d::testing {

struct Png {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> palette;  // the file's own, 0xRRGGBB in its order
    std::vector<std::uint8_t> indices;   // one a pixel, row by row

    // The pixels as 0xRRGGBB.
    std::vector<std::uint32_t> rgb() const;
};

// Nothing unless it is an 8-bit palette PNG that reads whole.
std::optional<Png> readPng(const std::string& path);

}  // namespace demo3d::testing
