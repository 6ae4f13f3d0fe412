// Giving the generator a state whose next draws are the ones a test needs.
#pragma once

#include <functional>

namespace demo3d::testing {

// Sets the generator to a state whose next draw random(n) gives `first` and
// after which `wanted` holds; `wanted` may draw on with random(). False when
// no such state exists.
bool findRandomState(int n, int first, const std::function<bool()>& wanted);

}  // namespace demo3d::testing
