// The LZW coder: a code table indexed by (code, pixel), codes grown and the
// table cleared exactly as giflib's compressor does, so decoders agree.
#include "screens/display/capture/gif/lzw.h"

#include <algorithm>

namespace demo3d::display {

namespace {

constexpr int kClear = 16;
constexpr int kEnd = 17;
constexpr int kFirstFree = 18;
constexpr int kFirstBits = 5;
constexpr int kMaxCode = 4095;

}  // namespace

Lzw16::Lzw16() : next_(std::size_t{kMaxCode + 1} * 16, 0) {}

void Lzw16::reset() { std::fill(next_.begin(), next_.end(), 0); }

void Lzw16::compress(const std::uint8_t* pixels, std::size_t count, std::vector<std::uint8_t>& out) {
    out.clear();
    std::uint64_t bits = 0;
    int held = 0;
    int width = kFirstBits;
    int limit = 1 << width;
    int free = kFirstFree;
    auto emit = [&](int code) {
        bits |= std::uint64_t(code) << held;
        held += width;
        while (held >= 8) {
            out.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            held -= 8;
        }
        // A code the decoder will make next no longer fits: widen.
        if (free >= limit && width < 12) limit = 1 << ++width;
    };

    reset();
    emit(kClear);
    if (count == 0) {
        emit(kEnd);
    } else {
        int current = pixels[0] & 15;
        for (std::size_t i = 1; i < count; ++i) {
            const int p = pixels[i] & 15;
            std::uint16_t& slot = next_[static_cast<std::size_t>(current) * 16 + p];
            if (slot != 0) {
                current = slot;
                continue;
            }
            emit(current);
            if (free >= kMaxCode) {
                emit(kClear);
                reset();
                free = kFirstFree;
                width = kFirstBits;
                limit = 1 << width;
            } else {
                slot = static_cast<std::uint16_t>(free++);
            }
            current = p;
        }
        emit(current);
        emit(kEnd);
    }
    if (held > 0) out.push_back(static_cast<std::uint8_t>(bits));
}

}  // namespace demo3d::display
