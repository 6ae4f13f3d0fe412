// Giving a generator a state whose next draws are the ones a test needs.
#pragma once

#include <functional>

#include "scene/random.h"

namespace demo3d::testing {

// Sets `random` to a state whose next draw random(n) gives `first` and after
// which `wanted` holds; `wanted` may draw on from the generator it is given.
// False when no such state exists.
bool findRandomState(Random& random, int n, int first, const std::function<bool(Random&)>& wanted);

}  // namespace demo3d::testing
