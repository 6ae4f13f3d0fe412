#include "app/seed.h"

#include <atomic>
#include <chrono>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace demo3d {

namespace {

// splitmix64's finaliser: each bit of what goes in moves half the bits that come out.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

std::uint64_t processId() {
#ifdef _WIN32
    return static_cast<std::uint64_t>(_getpid());
#else
    return static_cast<std::uint64_t>(::getpid());
#endif
}

}  // namespace

std::uint32_t freshSeed() {
    static std::atomic<std::uint64_t> calls{0};
    // The calendar clock differs from one boot to the next, the steady one
    // between two calls of one tick of the other.
    const auto wall = std::chrono::system_clock::now().time_since_epoch();
    const auto steady = std::chrono::steady_clock::now().time_since_epoch();
    std::uint64_t h =
        mix(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count()));
    h = mix(h ^ static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(steady).count()));
    h = mix(h ^ processId());
    h = mix(h ^ calls.fetch_add(1));
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

void randomize(Random& random) { random.seedrandom(static_cast<std::uint16_t>(freshSeed())); }

}  // namespace demo3d
