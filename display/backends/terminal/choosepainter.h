// Which painter draws on this terminal: the picture mode asked for against
// what the probe found, in the colours and characters the environment allows.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "display/backends/terminal/painter.h"
#include "display/backends/terminal/probe.h"

namespace demo3d::display::term {

// `asked`: --term-graphics; `probe`: the terminal's answers, null when none
// was asked for. `note` says why the mode drawn with is not the one asked for.
std::unique_ptr<Painter> choosePainter(std::string_view asked, const ProbeResult* probe, std::string& note);

}  // namespace demo3d::display::term
