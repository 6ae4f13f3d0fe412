// Kitty pictures: the screen as one image under the text cells, edited
// where it changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "display/backends/terminal/painter.h"

namespace demo3d::display::term {

// `edits`: the terminal takes edits of an image it holds (kitty's own
// animation commands, which other terminals that show kitty pictures may
// lack); else the whole image goes again whenever it changes.
std::unique_ptr<Painter> makeKittyPainter(ColorDepth depth, bool edits = true);

// Whether the environment says the terminal is kitty itself (TERM, or the
// window id it gives its children; either may be null).
bool isKitty(const char* term, const char* windowId);

// Kitty graphics commands that transmit and show an RGB image of w x h pixels
// over cols x rows cells at the cursor, zlib-compressed and cut into chunks.
void encodeKittyImage(const std::uint8_t* rgb, int w, int h, int cols, int rows, std::string& out);
// Commands that replace the w x h pixels at (x, y) of that image with `rgb`.
void encodeKittyEdit(const std::uint8_t* rgb, int x, int y, int w, int h, std::string& out);

}  // namespace demo3d::display::term
