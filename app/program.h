// The whole life of the program, in its fixed order: seed, graphics, state,
// title page, objects, the frame loop, the closing page, text mode.
#pragma once

#include <cstdint>
#include <optional>

#include "scene/state.h"

namespace demo3d {

// What the command line may change of a run; the defaults are the program as
// it always was.
struct RunSettings {
    bool pages = true;                // the title page and the closing page
    unsigned delay = 25;              // milliseconds at the end of each frame
    int objects = kFlyingObjects;     // 1 to kObjectSlots
    long frames = 0;                  // the animation ends after this frame; 0: on a key
    std::optional<std::uint16_t> seed;  // none: from the clock
};

// With a seed the generator starts from it instead of the clock. Returns the
// exit status; a host that ends the run early throws HostStop, and a failed
// start throws ProgramEnd.
int program(std::optional<std::uint16_t> seed, const RunSettings& settings = {});

}  // namespace demo3d
