// A signed 128-bit integer for the clipping of far-off lines: the compiler's
// own where it has one, else a pair of 64-bit halves with the same results.
#pragma once

#include <compare>
#include <cstdint>

namespace demo3d {

// Two's complement in two 64-bit halves, wrapping as __int128 would; / and %
// truncate toward zero as C++ does. Only what the clipping needs.
class Int128 {
public:
    constexpr Int128() = default;
    constexpr Int128(std::int64_t v) : hi_(v < 0 ? ~std::uint64_t{0} : 0), lo_(static_cast<std::uint64_t>(v)) {}
    static constexpr Int128 fromHalves(std::uint64_t hi, std::uint64_t lo) {
        Int128 r;
        r.hi_ = hi;
        r.lo_ = lo;
        return r;
    }
    constexpr std::uint64_t high() const { return hi_; }
    constexpr std::uint64_t low() const { return lo_; }
    constexpr explicit operator std::int64_t() const { return static_cast<std::int64_t>(lo_); }

    friend constexpr Int128 operator+(Int128 a, Int128 b) {
        const std::uint64_t lo = a.lo_ + b.lo_;
        return fromHalves(a.hi_ + b.hi_ + (lo < a.lo_ ? 1 : 0), lo);
    }
    friend constexpr Int128 operator-(Int128 a) { return fromHalves(~a.hi_ + (a.lo_ == 0 ? 1 : 0), ~a.lo_ + 1); }
    friend constexpr Int128 operator-(Int128 a, Int128 b) { return a + -b; }
    friend constexpr Int128 operator*(Int128 a, Int128 b) {
        Int128 r = multiply(a.lo_, b.lo_);
        r.hi_ += a.hi_ * b.lo_ + a.lo_ * b.hi_;
        return r;
    }
    friend constexpr Int128 operator/(Int128 a, Int128 b) {
        Int128 q, r;
        divide(magnitude(a), magnitude(b), q, r);
        return a.negative() != b.negative() ? -q : q;
    }
    friend constexpr Int128 operator%(Int128 a, Int128 b) {
        Int128 q, r;
        divide(magnitude(a), magnitude(b), q, r);
        return a.negative() ? -r : r;
    }
    constexpr Int128& operator+=(Int128 b) { return *this = *this + b; }
    constexpr Int128& operator--() { return *this = *this - 1; }

    friend constexpr bool operator==(Int128 a, Int128 b) = default;
    friend constexpr std::strong_ordering operator<=>(Int128 a, Int128 b) {
        if (a.hi_ != b.hi_) return static_cast<std::int64_t>(a.hi_) <=> static_cast<std::int64_t>(b.hi_);
        return a.lo_ <=> b.lo_;
    }

private:
    constexpr bool negative() const { return static_cast<std::int64_t>(hi_) < 0; }
    static constexpr Int128 magnitude(Int128 a) { return a.negative() ? -a : a; }

    // The whole product of two 64-bit halves, from 32-bit pieces.
    static constexpr Int128 multiply(std::uint64_t a, std::uint64_t b) {
        const std::uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32, b0 = b & 0xFFFFFFFF, b1 = b >> 32;
        const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
        return fromHalves(p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFF));
    }

    // Unsigned, bit by bit from the dividend's highest set bit: slow, but only
    // lines with ends far off the screen come here. A zero divisor is not
    // asked for.
    static constexpr void divide(Int128 n, Int128 d, Int128& quotient, Int128& remainder) {
        quotient = remainder = 0;
        int bit = 127;
        while (bit >= 0 && !n.bitAt(bit)) --bit;
        for (; bit >= 0; --bit) {
            remainder = fromHalves((remainder.hi_ << 1) | (remainder.lo_ >> 63), (remainder.lo_ << 1) | n.bitAt(bit));
            if (!lessUnsigned(remainder, d)) {
                remainder = remainder - d;
                if (bit >= 64) {
                    quotient.hi_ |= std::uint64_t{1} << (bit - 64);
                } else {
                    quotient.lo_ |= std::uint64_t{1} << bit;
                }
            }
        }
    }
    constexpr std::uint64_t bitAt(int bit) const { return ((bit >= 64 ? hi_ >> (bit - 64) : lo_ >> bit)) & 1; }
    static constexpr bool lessUnsigned(Int128 a, Int128 b) { return a.hi_ != b.hi_ ? a.hi_ < b.hi_ : a.lo_ < b.lo_; }

    std::uint64_t hi_ = 0, lo_ = 0;
};

// What the clipping computes in: the compiler's 128 bits where it has them
// (64-bit targets), else Int128.
#ifdef __SIZEOF_INT128__
__extension__ typedef __int128 Wide;
#else
using Wide = Int128;
#endif

}  // namespace demo3d
