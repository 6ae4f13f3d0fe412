// Where an unseeded run's random numbers start: a fine clock mixed with the
// process and a count, so that runs started together (one per monitor, two
// in one process) differ. --seed bypasses it: the same seed, the same run.
#pragma once

#include <cstdint>

namespace demo3d {

// A whole generator state, fresh at every call.
std::uint32_t freshSeed();

}  // namespace demo3d
