// GIF frame delays from the run's clock: whole hundredths, with the rounding
// error carried so that the animation as a whole keeps time.
#pragma once

#include <chrono>
#include <cstdint>

namespace demo3d::outputs {

// Browsers play delays under 2 hundredths much slower than asked.
constexpr int kMinDelayCs = 2;
// The largest delay one GIF frame can hold.
constexpr int kMaxDelayCs = 65535;

class DelayRounder {
public:
    // The delay of the frame that ends `end` after the first frame began.
    // Never under kMinDelayCs; may exceed kMaxDelayCs (see splitDelay).
    std::int64_t next(std::chrono::nanoseconds end);

    // Hundredths written so far.
    std::int64_t written() const { return written_; }

private:
    std::int64_t written_ = 0;
};

// The part of `remaining` hundredths to put in the next GIF frame: at most
// kMaxDelayCs, and never leaving a rest under kMinDelayCs for the frame after.
int splitDelay(std::int64_t remaining);

}  // namespace demo3d::outputs
