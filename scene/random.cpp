#include "scene/random.h"

#include <ctime>

namespace demo3d {

namespace {
std::uint32_t state = 0;

int nextdraw() {
    state = state * 22695477u + 1u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}
}  // namespace

void randomize() { seedrandom(static_cast<std::uint16_t>(std::time(nullptr) & 0xFFFF)); }

void seedrandom(std::uint16_t seed) { state = seed; }
void setrandomstate(std::uint32_t s) { state = s; }
std::uint32_t randomstate() { return state; }

int random(int n) {
    const std::int32_t product = static_cast<std::int32_t>(nextdraw()) * static_cast<std::int32_t>(n);
    return static_cast<int>(product / 32768);
}

}  // namespace demo3d
