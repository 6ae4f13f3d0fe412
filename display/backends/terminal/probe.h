// Which picture mode a terminal can take: from the environment, and from its
// answers to a kitty graphics query and a device attributes request.
#pragma once

#include <string>
#include <string_view>

namespace demo3d::display::term {

enum class PictureMode { symbols, braille, sixel, kitty };

// What to send to ask; the device attributes request goes last, since every
// terminal answers it.
extern const char kProbeQuery[];

// True when the environment says we are inside a multiplexer that passes no
// pictures on (tmux, screen).
bool insideMultiplexer(const char* tmux, const char* term);

// Reads the replies gathered so far. Done once the device attributes reply
// is complete; `mode` is then the best mode the replies allow.
struct ProbeResult {
    bool done = false;
    PictureMode mode = PictureMode::braille;
};
ProbeResult readProbeReplies(std::string_view replies);

}  // namespace demo3d::display::term
