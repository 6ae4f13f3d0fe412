// The LZW coder: a code table indexed by (code, pixel), codes grown and the
// table cleared exactly as giflib's compressor does, so decoders agree.
#include "outputs/gif/lzw.h"

#include <algorithm>
#include <cstring>

namespace demo3d::outputs {

namespace {

constexpr int kClear = 16;
constexpr int kEnd = 17;
constexpr int kFirstFree = 18;
constexpr int kFirstBits = 5;
constexpr int kMaxCode = 4095;
constexpr std::size_t kRunRoom = kMaxCode + 1;

// How many of pixels[from..count) in a row are p (compared as colour numbers).
std::size_t runOf(const std::uint8_t* pixels, std::size_t from, std::size_t count, int p, std::size_t most) {
    const std::size_t end = from + std::min(most, count - from);
    std::size_t i = from;
    const std::uint64_t low = 0x0F0F0F0F0F0F0F0Full;
    const std::uint64_t same = 0x0101010101010101ull * static_cast<std::uint64_t>(p);
    while (i + 8 <= end) {
        std::uint64_t w;
        std::memcpy(&w, pixels + i, sizeof w);
        if (((w & low) ^ same) != 0) break;
        i += 8;
    }
    while (i < end && (pixels[i] & 15) == p) ++i;
    return i - from;
}

}  // namespace

Lzw16::Lzw16() : next_(std::size_t{kMaxCode + 1} * 16, 0), runs_(16 * kRunRoom, 0) {}

void Lzw16::reset() {
    std::fill(next_.begin(), next_.begin() + static_cast<std::ptrdiff_t>(rowsUsed_ * 16), 0);
    rowsUsed_ = 0;
    for (int p = 0; p < 16; ++p) {
        runs_[static_cast<std::size_t>(p) * kRunRoom] = static_cast<std::uint16_t>(p);
        runLength_[p] = 1;
    }
}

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
        std::size_t i = 1;
        while (i < count) {
            const int p = pixels[i] & 15;
            std::uint16_t& slot = next_[static_cast<std::size_t>(current) * 16 + p];
            if (slot != 0) {
                current = slot;
                ++i;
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
                // The code that ends p's run grows the run by one.
                std::uint16_t* run = &runs_[static_cast<std::size_t>(p) * kRunRoom];
                int& length = runLength_[p];
                if (current == run[length - 1]) run[length++] = static_cast<std::uint16_t>(free);
                slot = static_cast<std::uint16_t>(free++);
                rowsUsed_ = static_cast<std::size_t>(free);
            }
            current = p;
            ++i;
            // current is p alone: the p's that follow walk its run as far as it is known.
            const int length = runLength_[p];
            if (length > 1 && i < count) {
                const std::size_t more = runOf(pixels, i, count, p, static_cast<std::size_t>(length - 1));
                current = runs_[static_cast<std::size_t>(p) * kRunRoom + more];
                i += more;
            }
        }
        emit(current);
        emit(kEnd);
    }
    if (held > 0) out.push_back(static_cast<std::uint8_t>(bits));
}

}  // namespace demo3d::outputs
