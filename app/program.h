// The whole life of the program, in its fixed order: seed, graphics, state,
// title page, objects, the frame loop, the closing page, text mode.
#pragma once

#include <cstdint>
#include <optional>

namespace demo3d {

// With a seed the generator starts from it instead of the clock. Returns the
// exit status; a host that ends the run early throws HostStop, and a failed
// start throws ProgramEnd.
int program(std::optional<std::uint16_t> seed);

}  // namespace demo3d
