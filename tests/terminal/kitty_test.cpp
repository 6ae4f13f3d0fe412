// Kitty images: what is sent decodes to the picture, in chunks the protocol allows.
#include "display/backends/terminal/kitty.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace demo3d::display::term {
namespace {

// Each digit adds six bits at the low end, and a byte is taken from the top whenever eight are
// held. "TWE=" gives M after the second digit with 4 bits kept, then a after the third with 2 left
// over.
std::string unbase64(const std::string& in) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int have = 0;
    for (char c : in) {
        const std::size_t v = digits.find(c);
        if (v == std::string::npos) continue;  // padding
        bits = (bits << 6) | static_cast<unsigned>(v);
        have += 6;
        if (have >= 8) {
            have -= 8;
            // Bytes already written stay in bits above the wanted eight, so the mask is needed.
            out.push_back(static_cast<char>(bits >> have & 0xFF));
        }
    }
    return out;
}

TEST(Kitty, PayloadIsThePictureCompressed) {
    std::vector<std::uint8_t> rgb(40 * 30 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 % 251);
    std::string out;
    encodeKittyImage(rgb.data(), 40, 30, 8, 4, out);
    std::string payload;
    for (std::size_t at = 0; (at = out.find("\x1b_G", at)) != std::string::npos;) {
        const std::size_t semi = out.find(';', at), end = out.find("\x1b\\", at);
        // The chunks are pieces of one base64 text, so they are joined before decoding. Keys
        // before the semicolon are left out.
        payload += out.substr(semi + 1, end - semi - 1);
        at = end;
    }
    const std::string packed = unbase64(payload);
    std::vector<std::uint8_t> back(rgb.size());
    uLongf size = back.size();
    // Z_OK needs a complete zlib stream that fits in back, so both a lost chunk and surplus pixels
    // fail here.
    ASSERT_EQ(uncompress(back.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()), Z_OK);
    EXPECT_EQ(size, rgb.size());
    EXPECT_EQ(back, rgb);
}

TEST(Kitty, ChunksAreBoundedAndOnlyTheFirstHasTheKeys) {
    // Noise compresses badly: several chunks.
    std::vector<std::uint8_t> rgb(64 * 64 * 3);
    unsigned s = 1;
    for (auto& b : rgb) b = static_cast<std::uint8_t>((s = s * 1103515245 + 12345) >> 16);
    std::string out;
    encodeKittyImage(rgb.data(), 64, 64, 20, 10, out);
    std::vector<std::string> chunks;
    for (std::size_t at = 0; (at = out.find("\x1b_G", at)) != std::string::npos;) {
        const std::size_t end = out.find("\x1b\\", at);
        ASSERT_NE(end, std::string::npos);
        // The 3 skips the escape character, the underscore and the G, so each stored chunk begins
        // with its keys.
        chunks.push_back(out.substr(at + 3, end - at - 3));
        at = end;
    }
    ASSERT_GT(chunks.size(), 1u);
    // rfind from position 0 can match only at the start, so this asks for a prefix.
    EXPECT_EQ(chunks.front().rfind("a=T,f=24,o=z,", 0), 0u);
    EXPECT_NE(chunks.front().find("s=64,v=64,c=20,r=10"), std::string::npos);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const std::size_t semi = chunks[i].find(';');
        EXPECT_LE(chunks[i].size() - semi - 1, 4096u);
        const bool last = i + 1 == chunks.size();
        EXPECT_NE(chunks[i].find(last ? "m=0;" : "m=1;"), std::string::npos) << i;
        if (i > 0) {
            // A later chunk opens directly with m=, so size and format are not repeated.
            EXPECT_EQ(chunks[i].rfind("m=", 0), 0u);
        }
    }
}

}  // namespace
}  // namespace demo3d::display::term
