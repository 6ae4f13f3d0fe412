// Kitty pictures: the screen as one image under the text cells, edited
// where it changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "display/backends/terminal/painter.h"

namespace demo3d::display::term {

std::unique_ptr<Painter> makeKittyPainter(ColorDepth depth);

// Kitty graphics commands that transmit and show an RGB image of w x h pixels
// over cols x rows cells at the cursor, zlib-compressed and cut into chunks.
void encodeKittyImage(const std::uint8_t* rgb, int w, int h, int cols, int rows, std::string& out);
// Commands that replace the w x h pixels at (x, y) of that image with `rgb`.
void encodeKittyEdit(const std::uint8_t* rgb, int x, int y, int w, int h, std::string& out);

}  // namespace demo3d::display::term
