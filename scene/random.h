// The program's random numbers: a 32-bit linear congruential generator whose
// draws are 15-bit values (state = state * 22695477 + 1, draw = bits 16 to
// 30). One generator for the whole program; the builders and the star field
// draw from it in a fixed order, so a seed gives the same run every time.
#pragma once

#include <cstdint>

namespace demo3d {

// Seeds the generator with the low 16 bits of the calendar time in seconds.
void randomize();
// Seeds the generator with `seed` (the upper half of the state zero).
void seedrandom(std::uint16_t seed);
// The generator's whole 32-bit state, for tests that need given draws.
void setrandomstate(std::uint32_t s);
std::uint32_t randomstate();
// 0 to n - 1 for n >= 1: the next draw r times n, divided by 32768.
int random(int n);

}  // namespace demo3d
