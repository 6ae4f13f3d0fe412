// Fuzzes the terminal key decoder: any bytes give keys, however they are split
// into reads, nothing is pending after a flush, and later keys come through.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "display/backends/terminal/input.h"

namespace {

using namespace demo3d::display::term;

bool isKey(int k) {
    if (k >= 0 && k <= 0x10FFFF) return k < 0xD800 || k > 0xDFFF;
    if (k > kKeyBase && k <= kUnknownSequence) return true;
    return (k & ~0x7F) == kAlt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeyDecoder whole;
    std::vector<int> keys;
    whole.feed(data, size, keys);

    // The same bytes in reads of 1 to 8 bytes, the lengths taken from the bytes.
    KeyDecoder split;
    std::vector<int> splitKeys;
    for (std::size_t at = 0; at < size;) {
        const std::size_t n = std::min<std::size_t>((data[at] & 7) + 1, size - at);
        split.feed(data + at, n, splitKeys);
        at += n;
    }
    if (splitKeys != keys || split.pending() != whole.pending()) std::abort();

    whole.flush(keys);
    if (whole.pending()) std::abort();
    for (int k : keys) {
        if (!isKey(k)) std::abort();
    }

    // A user typing on after any of that is heard before long.
    std::vector<int> later;
    const std::vector<std::uint8_t> typed(1024, 'x');
    whole.feed(typed.data(), typed.size(), later);
    bool heard = false;
    for (int k : later) heard |= k == 'x';
    if (!heard) std::abort();
    return 0;
}
