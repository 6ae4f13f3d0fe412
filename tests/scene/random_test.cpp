// The generator: known draws for a seed, and random(n) staying in range.
#include <gtest/gtest.h>

#include "scene/random.h"

namespace demo3d {
namespace {

TEST(Random, FirstDrawsForAKnownSeed) {
    // State s -> s * 22695477 + 1, draw = bits 16..30: from seed 4660 the
    // raw draws are 8151, 11177, 8835, 19970, 20207, 27819.
    struct Case {
        int n;
        int expected;
    };
    const Case cases[] = {{32768, 8151}, {32768, 11177}, {200, 53}, {1000, 609}, {2, 1}, {15, 12}};
    seedrandom(4660);
    for (const Case& c : cases) EXPECT_EQ(random(c.n), c.expected) << "n=" << c.n;
}

TEST(Random, SeedingSetsTheWholeState) {
    setrandomstate(0xFFFFFFFFu);
    seedrandom(4660);
    EXPECT_EQ(randomstate(), 4660u);
}

TEST(Random, ResultsStayBelowN) {
    seedrandom(1);
    for (int n : {1, 2, 10, 14, 200, 500, 1000}) {
        for (int i = 0; i < 2000; ++i) {
            int r = random(n);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, n);
        }
    }
}

}  // namespace
}  // namespace demo3d
