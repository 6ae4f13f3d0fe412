// Which picture mode a terminal can take: from the environment, and from its
// answers to a kitty graphics query, a sixel geometry query, a cell size
// query and a device attributes request.
#pragma once

#include <string>
#include <string_view>

#include "display/backends/terminal/sixel.h"

namespace demo3d::display::term {

enum class PictureMode { symbols, braille, sixel, kitty };

// What to send to ask; the device attributes request goes last, since every
// terminal answers it, and in order.
extern const char kProbeQuery[];

// True when the environment says we are inside a multiplexer that passes no
// pictures on (tmux, screen).
bool insideMultiplexer(const char* tmux, const char* term);

// What the replies gathered so far say. Done once the device attributes
// reply is complete; `mode` is then the best mode the replies allow.
struct ProbeResult {
    bool done = false;
    bool kitty = false, sixel = false;  // what it takes
    PictureMode mode = PictureMode::braille;
    SixelLimits sixelLimits;            // the sixel picture size it reports
    int cellWidth = 0, cellHeight = 0;  // pixels, 0 when it did not say
};
ProbeResult readProbeReplies(std::string_view replies);

// Whether `--term-graphics asked` needs the probe's answers.
bool needsProbe(std::string_view asked, bool inMultiplexer);

// The mode to draw with for `--term-graphics asked`, given the probe's
// result (null: none was made). A mode the terminal says it lacks gives way
// to the best one it has, and `note` says so.
PictureMode choosePictureMode(std::string_view asked, const ProbeResult* probe, std::string& note);

}  // namespace demo3d::display::term
