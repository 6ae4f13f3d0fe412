/*
 * Searches backwards: each state that can follow a draw of `first` is stepped back by one, then
 * tried on a real generator.
 */
#include "tests/support/randomstate.h"

#include <cstdint>

namespace demo3d::testing {

bool findRandomState(Random& random, int n, int first, const std::function<bool(Random&)>& wanted) {
    const std::uint32_t mul = 22695477u;
    std::uint32_t inverse = mul;  // Newton's iteration doubles the correct low bits
    // An odd `mul` is its own inverse in the low 3 bits; the rounds make that 6, 12, 24, then all
    // 32.
    for (int i = 0; i < 5; ++i) inverse *= 2u - mul * inverse;
    // Every state after one step whose draw r gives r * n / 32768 == first.
    const std::uint32_t rLo = static_cast<std::uint32_t>((std::int64_t{first} * 32768 + n - 1) / n);
    // For n = 10 and first = 3 the draws run from 9831 to 13107.
    const std::uint32_t rHi = static_cast<std::uint32_t>((std::int64_t{first + 1} * 32768 - 1) / n);
    for (std::uint32_t r = rLo; r <= rHi && r < 32768; ++r) {
        // The top bit is not part of the draw, so both values are tried.
        for (std::uint32_t high = 0; high < 2; ++high) {
            for (std::uint32_t low = 0; low < 65536; ++low) {
                const std::uint32_t after = (high << 31) | (r << 16) | low;
                const std::uint32_t before = (after - 1u) * inverse;
                Random trial(before);
                if (trial.random(n) != first) continue;
                if (wanted(trial)) {
                    random.setstate(before);
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace demo3d::testing
