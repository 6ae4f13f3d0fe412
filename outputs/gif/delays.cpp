// Rounds the run's clock to GIF hundredths without letting the error add up.
#include "outputs/gif/delays.h"

#include <algorithm>

namespace demo3d::outputs {

std::int64_t DelayRounder::next(std::chrono::nanoseconds end) {
    constexpr std::int64_t kNsPerCs = 10'000'000;
    const std::int64_t ns = std::max<std::int64_t>(0, end.count());
    const std::int64_t target = (ns + kNsPerCs / 2) / kNsPerCs;
    // Rounding against the total, not the frame, is what carries the error.
    const std::int64_t delay = std::max<std::int64_t>(kMinDelayCs, target - written_);
    written_ += delay;
    return delay;
}

int splitDelay(std::int64_t remaining) {
    if (remaining <= kMaxDelayCs) return static_cast<int>(remaining);
    if (remaining - kMaxDelayCs < kMinDelayCs) return kMaxDelayCs - kMinDelayCs;
    return kMaxDelayCs;
}

}  // namespace demo3d::outputs
