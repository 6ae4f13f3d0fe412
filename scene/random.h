// The program's random numbers: a 32-bit linear congruential generator whose
// draws are 15-bit values (state = state * 22695477 + 1, draw = bits 16 to
// 30). The builders and the star field draw from the one they are given in a
// fixed order, so a seed gives the same run every time.
#pragma once

#include <cstdint>

namespace demo3d {

class Random {
public:
    Random() = default;  // state 0
    explicit Random(std::uint32_t state) : state_(state) {}

    // Seeds with `seed`, the upper half of the state zero.
    void seedrandom(std::uint16_t seed) { state_ = seed; }
    // 0 to n - 1 for n >= 1: the next draw r times n, divided by 32768.
    int random(int n);

    // The whole 32-bit state, to carry a generator on or give it given draws.
    std::uint32_t state() const { return state_; }
    void setstate(std::uint32_t s) { state_ = s; }

private:
    std::uint32_t state_ = 0;
};

}  // namespace demo3d
