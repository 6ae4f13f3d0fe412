// The scene state: one instance of each, zero at program start, given its
// start values by initvars once graphics is up.
#pragma once

#include <cstdint>

#include "scene/records.h"

namespace demo3d {

extern point eye;
extern obj object[30];
extern std::int16_t numobjects;
extern float rotate1[30];
extern float rotate;
extern float move;
extern float dvp;
extern starpoint star[201];
extern std::int16_t run;
extern std::int16_t maxx;
extern std::int16_t maxy;
extern std::int16_t halfy;

void initvars();

// Everything back to all zero, as at program start. For tests and benchmarks,
// which run the program more than once in a process.
void resetscene();

}  // namespace demo3d
