// Where an unseeded run's random numbers start: a fine clock mixed with the
// process and a count, so that runs started together (one per monitor, two
// in one process) differ. --seed bypasses it: the same seed, the same run.
#pragma once

#include <cstdint>

#include "scene/random.h"

namespace demo3d {

// 32 fresh bits at every call.
std::uint32_t freshSeed();

// Seeds `random` from freshSeed(), as --seed would with some seed from 0 to
// 65535: an unseeded run is one of the runs a seed gives.
void randomize(Random& random);

}  // namespace demo3d
