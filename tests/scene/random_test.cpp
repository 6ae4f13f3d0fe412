// The generator: known draws for a seed, its state, and random(n) staying in
// range.
#include "scene/random.h"

#include <gtest/gtest.h>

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
    Random random;
    random.seedrandom(4660);
    for (const Case& c : cases) EXPECT_EQ(random.random(c.n), c.expected) << "n=" << c.n;
}

TEST(Random, SeedingSetsTheWholeState) {
    Random random(0xFFFFFFFFu);
    random.seedrandom(4660);
    EXPECT_EQ(random.state(), 4660u);
    EXPECT_EQ(Random().state(), 0u);
}

TEST(Random, AStateCarriesTheDrawsOn) {
    Random first;
    first.seedrandom(4660);
    first.random(1000);
    Random second(first.state());
    Random third;
    third.setstate(first.state());
    for (int i = 0; i < 5; ++i) {
        const int next = first.random(1000);
        EXPECT_EQ(second.random(1000), next);
        EXPECT_EQ(third.random(1000), next);
    }
}

TEST(Random, ResultsStayBelowN) {
    Random random;
    random.seedrandom(1);
    for (int n : {1, 2, 10, 14, 200, 500, 1000}) {
        for (int i = 0; i < 2000; ++i) {
            int r = random.random(n);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, n);
        }
    }
}

}  // namespace
}  // namespace demo3d
