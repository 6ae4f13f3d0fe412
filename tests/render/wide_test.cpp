// The portable 128-bit integer that 32-bit targets clip with, against the
// compiler's own where there is one: the same results, wrapping included.
#include "render/wide.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace demo3d {
namespace {

TEST(Int128, ThePiecesTheClippingIsMadeOf) {
    // Worked by hand, so that they hold where there is no __int128 to ask.
    const Int128 big = Int128(std::int64_t{1} << 62) * (std::int64_t{1} << 61);  // 2^123
    EXPECT_EQ(big.high(), std::uint64_t{1} << 59);
    EXPECT_EQ(big.low(), 0u);
    EXPECT_EQ(big / (std::int64_t{1} << 61), Int128(std::int64_t{1} << 62));
    EXPECT_EQ((big + 5) % (std::int64_t{1} << 61), Int128(5));
    EXPECT_EQ(Int128(-7) / 2, Int128(-3));  // toward zero, as C++ divides
    EXPECT_EQ(Int128(-7) % 2, Int128(-1));
    EXPECT_EQ(Int128(7) / -2, Int128(-3));
    EXPECT_LT(-big, Int128(std::numeric_limits<std::int64_t>::min()));
    EXPECT_GT(big, Int128(std::numeric_limits<std::int64_t>::max()));
    Int128 q = 0;
    --q;
    EXPECT_EQ(q, Int128(-1));
    EXPECT_EQ(static_cast<std::int64_t>(-big / (std::int64_t{1} << 62)), -(std::int64_t{1} << 61));
}

#ifdef __SIZEOF_INT128__
__extension__ typedef __int128 Native;
__extension__ typedef unsigned __int128 NativeUnsigned;

Native native(Int128 v) { return static_cast<Native>((NativeUnsigned{v.high()} << 64) | v.low()); }
Int128 portable(Native v) {
    return Int128::fromHalves(static_cast<std::uint64_t>(static_cast<NativeUnsigned>(v) >> 64),
                              static_cast<std::uint64_t>(v));
}

TEST(Int128, AgreesWithTheCompilersOwn) {
    // Operands of every size, from 0 to the full 128 bits, with the ends and
    // the halves' borders among them.
    std::vector<Native> values;
    for (const std::int64_t v : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, std::int64_t{2}, std::int64_t{3},
                                 std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
        values.push_back(v);
    }
    const Native one = 1;
    for (const int shift : {31, 32, 63, 64, 65, 96, 126}) {
        values.push_back(one << shift);
        values.push_back((one << shift) - 1);
        values.push_back(-(one << shift));
    }
    values.push_back(static_cast<Native>(NativeUnsigned{1} << 127));  // the most negative
    std::mt19937_64 gen(32);
    for (int i = 0; i < 300; ++i) {
        const int bits = static_cast<int>(gen() % 128) + 1;
        const NativeUnsigned raw = (NativeUnsigned{gen()} << 64) | gen();
        const Native v = static_cast<Native>(bits == 128 ? raw : raw & ((NativeUnsigned{1} << bits) - 1));
        values.push_back(gen() % 2 ? v : -v);
    }
    auto wrap = [](NativeUnsigned v) { return static_cast<Native>(v); };
    for (const Native a : values) {
        ASSERT_EQ(native(portable(a)), a);
        ASSERT_EQ(native(-portable(a)), wrap(-static_cast<NativeUnsigned>(a)));
        for (const Native b : values) {
            const Int128 pa = portable(a), pb = portable(b);
            const NativeUnsigned ua = static_cast<NativeUnsigned>(a), ub = static_cast<NativeUnsigned>(b);
            ASSERT_EQ(native(pa + pb), wrap(ua + ub));
            ASSERT_EQ(native(pa - pb), wrap(ua - ub));
            ASSERT_EQ(native(pa * pb), wrap(ua * ub));
            ASSERT_EQ(pa < pb, a < b);
            ASSERT_EQ(pa == pb, a == b);
            // The one quotient that overflows is left out, as it is undefined.
            const bool overflows = b == -1 && a == static_cast<Native>(NativeUnsigned{1} << 127);
            if (b != 0 && !overflows) {
                ASSERT_EQ(native(pa / pb), a / b);
                ASSERT_EQ(native(pa % pb), a % b);
            }
        }
    }
}
#else
TEST(Int128, AgreesWithTheCompilersOwn) { GTEST_SKIP() << "this compiler has no __int128 to check against"; }
#endif

}  // namespace
}  // namespace demo3d
