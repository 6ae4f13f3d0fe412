#include "pages/setupgraphics.h"

#include <cstdio>

#include "display/graphics.h"

namespace demo3d {

int setgraph() {
    int graphdriver = DETECT;
    int graphmode;
    initgraph(&graphdriver, &graphmode, ".\\drivers");
    const int error_code = graphresult();
    if (error_code != grOk) return -1;
    if (graphdriver == EGA || graphdriver == VGA) return 1;
    closegraph();
    return 0;
}

void setupgraphics() {
    if (setgraph() != 1) {
        std::fputs("This program requires EGA or VGA graphics\n", stdout);
        std::fflush(stdout);
        // A start that failed is not a success: status 1, not 0.
        throw ProgramEnd{kStatusNoGraphics};
    }
}

}  // namespace demo3d
