// The screen as a palette PNG: one byte a pixel, its index its colour number.
#pragma once

#include <string>

#include "display/framebuffer.h"
#include "outputs/file/outputfile.h"

namespace demo3d::outputs {

// Writes `screen` into `file`, opened and not yet written, and puts it in
// place; false with `why` on failure, and then nothing is left of it.
bool writePng(const display::Framebuffer& screen, OutputFile& file, const std::string& path, std::string& why);
// The same into a file opened for `path` now.
bool writePng(const display::Framebuffer& screen, const std::string& path, std::string& why);

}  // namespace demo3d::outputs
