// The browser host: the screen in the page's canvas and keys and taps from the
// page, paced on performance.now(). The page runs the loop and calls the turns.
#pragma once

#include "display/backend.h"

namespace demo3d::display {

extern const BackendType webBackend;

}  // namespace demo3d::display
