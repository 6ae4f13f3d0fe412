// Graphics start-up on an EGA or VGA display.
#pragma once

namespace demo3d {

// 1: graphics active on EGA or VGA; 0: another display, closed again;
// -1: graphics could not be started.
int setgraph();

// Returns only with graphics active. Otherwise writes the start-up message and
// ends the program (throws ProgramEnd).
void setupgraphics();

// Ends the program from deep inside it; main exits with `status`.
struct ProgramEnd {
    int status;
};

// Graphics could not be started.
constexpr int kStatusNoGraphics = 1;

}  // namespace demo3d
