/*
 * Starts graphics and accepts only EGA or VGA, with setgraph's three results reduced to a yes or
 * no by setupgraphics.
 */
#include "pages/setupgraphics.h"

#include <cstdio>

namespace demo3d {

using namespace display;

int setgraph(Graphics& g) {
    // DETECT leaves the choice to initgraph, which writes the driver it found back here for the
    // test below.
    int graphdriver = DETECT;
    int graphmode;
    g.initgraph(&graphdriver, &graphmode, ".\\drivers");
    const int error_code = g.graphresult();
    if (error_code != grOk) return -1;
    if (graphdriver == EGA || graphdriver == VGA) return 1;
    // Graphics did start on this display, so it is closed before 0 is returned.
    g.closegraph();
    return 0;
}

bool setupgraphics(Graphics& g) {
    if (setgraph(g) != 1) {
        std::fputs("This program requires EGA or VGA graphics\n", stdout);
        std::fflush(stdout);
        // A start that failed is not a success: status 1, not 0.
        return false;
    }
    return true;
}

}  // namespace demo3d
