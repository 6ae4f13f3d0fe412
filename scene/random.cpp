/*
 * Advances the state once per draw, whatever n is.
 */
#include "scene/random.h"

namespace demo3d {

int Random::random(int n) {
    state_ = state_ * 22695477u + 1u;
    const auto draw = static_cast<std::int32_t>((state_ >> 16) & 0x7FFFu);
    // The product fits 32 bits for positive n up to 65538.
    const std::int32_t product = draw * static_cast<std::int32_t>(n);
    return static_cast<int>(product / 32768);
}

}  // namespace demo3d
