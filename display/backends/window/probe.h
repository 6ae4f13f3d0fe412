// Starting SDL's video in a child process before the program does: on some
// display servers (a Wayland compositor without input devices) SDL crashes
// while it starts, and a crash in the program itself would leave `auto` no
// way on to the terminal.
#pragma once

#include <string>

namespace demo3d::display {

// Whether SDL's video starts and makes a window here, asked of a child with
// the hints set so far. False with `why` when it fails or dies, or a stop
// signal comes while it is asked.
bool videoStartsInChild(std::string& why);

}  // namespace demo3d::display
