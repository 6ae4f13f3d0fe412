// The LZW coder against the plain one-lookup-a-pixel coder it must match code
// for code: runs of one colour are walked in one step, and must come out the same.
#include "outputs/gif/lzw.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace demo3d::outputs {
namespace {

// The coder written the slow, obvious way: GIF's LZW with giflib's code growth and table clearing.
std::vector<std::uint8_t> plainLzw(const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint16_t> next(4096 * 16, 0);
    std::vector<std::uint8_t> out;
    std::uint64_t bits = 0;
    int held = 0, width = 5, limit = 32, free = 18;
    auto emit = [&](int code) {
        bits |= std::uint64_t(code) << held;
        for (held += width; held >= 8; held -= 8, bits >>= 8) out.push_back(static_cast<std::uint8_t>(bits));
        if (free >= limit && width < 12) limit = 1 << ++width;
    };
    emit(16);
    if (!pixels.empty()) {
        int current = pixels[0] & 15;
        for (std::size_t i = 1; i < pixels.size(); ++i) {
            const int p = pixels[i] & 15;
            std::uint16_t& slot = next[static_cast<std::size_t>(current) * 16 + p];
            if (slot != 0) {
                current = slot;
                continue;
            }
            emit(current);
            if (free >= 4095) {
                emit(16);
                std::fill(next.begin(), next.end(), 0);
                free = 18;
                width = 5;
                limit = 32;
            } else {
                slot = static_cast<std::uint16_t>(free++);
            }
            current = p;
        }
        emit(current);
    }
    emit(17);
    if (held > 0) out.push_back(static_cast<std::uint8_t>(bits));
    return out;
}

// `n` pixels that keep their colour for a run of about `meanRun`, colours from 0 to `colours` - 1.
std::vector<std::uint8_t> runs(std::size_t n, unsigned meanRun, unsigned colours, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> px(n);
    std::uint8_t v = 0;
    for (std::uint8_t& p : px) {
        if (gen() % meanRun == 0) v = static_cast<std::uint8_t>(gen() % colours);
        p = v;
    }
    return px;
}

TEST(Lzw, SameCodesAsThePlainCoder) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> pixels;
    };
    std::vector<std::uint8_t> screenOfOne(640 * 480, 7);
    std::vector<std::uint8_t> highBits = runs(5000, 30, 256, 4);  // only the low 4 bits count
    std::vector<std::uint8_t> longAfterNoise = runs(40000, 1, 16, 5);
    longAfterNoise.insert(longAfterNoise.end(), 100000, 3);  // a run across table clears
    const Case cases[] = {
        {"empty", {}},
        {"one pixel", {9}},
        {"two colours alternating", runs(3000, 1, 2, 1)},
        {"noise", runs(200000, 1, 16, 2)},
        {"short runs", runs(200000, 8, 16, 3)},
        {"long runs of few colours", runs(307200, 2000, 3, 6)},
        {"a whole screen of one colour", screenOfOne},
        {"high bits", highBits},
        {"a long run after the table filled", longAfterNoise},
    };
    Lzw16 lzw;
    std::vector<std::uint8_t> out;
    for (const Case& c : cases) {
        lzw.compress(c.pixels.data(), c.pixels.size(), out);
        EXPECT_EQ(out, plainLzw(c.pixels)) << c.name;
    }
    // One coder for many frames: nothing of a frame is left for the next.
    for (const Case& c : cases) {
        lzw.compress(c.pixels.data(), c.pixels.size(), out);
        EXPECT_EQ(out, plainLzw(c.pixels)) << c.name << ", again";
    }
}

}  // namespace
}  // namespace demo3d::outputs
