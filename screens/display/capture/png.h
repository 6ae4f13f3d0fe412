// The screen as a palette PNG: one byte a pixel, its index its colour number.
#pragma once

#include <string>

#include "screens/display/framebuffer.h"

namespace demo3d::display {

// Writes `screen` to `path` through a temporary file; false with `why` on failure.
bool writePng(const Framebuffer& screen, const std::string& path, std::string& why);

}  // namespace demo3d::display
