// What the program is showing, as a plain value that hosts and outputs read.
#pragma once

namespace demo3d::display {

// start: nothing shown yet; title and closing are the pages; done: the run is over.
enum class Phase { start, title, animation, closing, done };

inline bool isPage(Phase phase) { return phase == Phase::title || phase == Phase::closing; }

// "title", "animation", ...: for the web page and messages.
const char* phaseName(Phase phase);

}  // namespace demo3d::display
