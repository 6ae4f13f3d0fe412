// The browser host: the screen in the page's canvas, keys and taps from the
// page, waits that give the browser its turn (asyncify), paced on performance.now().
#pragma once

#include "display/backend.h"

namespace demo3d::display {

extern const BackendType webBackend;

}  // namespace demo3d::display
