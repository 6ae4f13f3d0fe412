// The terminal backend: the demo in any text terminal (console, SSH, tmux).
//
// A frame's way to the terminal: terminal.cpp's present() and pump() ask
// the painter (chosen in choosepainter.cpp) for a piece as large as the
// pacer allows (pacer.cpp). The symbol painters (painter.cpp) build a cell
// grid (cells.cpp, braille.cpp, page.cpp) that the encoder (encode.cpp)
// turns into the cells that changed, with cursor moves (cursor.cpp), colours
// (colors.cpp) and characters (charset.cpp); the pixel painters draw the
// texts the same way and the picture as sixels (sixel.cpp) or a kitty image
// (kitty.cpp). ownership.cpp takes the terminal and gives it back on every
// way out; probe.cpp reads what it answered it can show.
#pragma once

#include "display/backend.h"

namespace demo3d::display {

// Starts where standard input and output are terminals of at least 40 x 12 cells.
extern const BackendType terminalBackend;

}  // namespace demo3d::display
