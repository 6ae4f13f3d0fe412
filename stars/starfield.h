// The star field: 200 one-pixel stars flying out from (320, 240), faster at
// every step, each started afresh after 500 moves.
#pragma once

namespace demo3d {

void initstar(int starnum);
void movestars();

}  // namespace demo3d
