#include "scene/state.h"

#include <cstring>

#include "screens/display/graphics.h"

namespace demo3d {

point eye;
obj object[30];
std::int16_t numobjects;
float rotate1[30];
float rotate;
float move;
float dvp;
starpoint star[201];
std::int16_t run;
std::int16_t maxx;
std::int16_t maxy;
std::int16_t halfy;

void initvars() {
    run = 1;
    numobjects = 19;
    eye.x = 0;
    eye.y = 0;
    eye.z = 601;
    dvp = 400;
    move = 3;
    maxx = static_cast<std::int16_t>(getmaxx());
    maxy = static_cast<std::int16_t>(getmaxy());
    halfy = static_cast<std::int16_t>(maxy / 2);
}

void resetscene() {
    eye = point{};
    std::memset(object, 0, sizeof object);
    numobjects = 0;
    std::memset(rotate1, 0, sizeof rotate1);
    rotate = 0;
    move = 0;
    dvp = 0;
    std::memset(star, 0, sizeof star);
    run = 0;
    maxx = maxy = halfy = 0;
}

}  // namespace demo3d
