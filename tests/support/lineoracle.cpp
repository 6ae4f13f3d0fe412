// A line's pixels from its definition, in the same 128 bits the clipping uses.
#include "tests/support/lineoracle.h"

#include "render/wide.h"

namespace demo3d::testing {

// Walks the columns or rows of the screen, not of the line, so far-off ends cost no extra steps;
// pixels come in rising order along the major axis whichever way the line runs.
std::vector<std::pair<int, int>> definedPixels(Coord x1, Coord y1, Coord x2, Coord y2, int width, int height) {
    const bool xMajor = (x2 > x1 ? x2 - x1 : x1 - x2) >= (y2 > y1 ? y2 - y1 : y1 - y2);
    const Wide ma0 = xMajor ? x1 : y1, ma1 = xMajor ? x2 : y2;
    const Wide mi0 = xMajor ? y1 : x1, mi1 = xMajor ? y2 : x2;
    const Wide n = ma1 > ma0 ? ma1 - ma0 : ma0 - ma1, dm = mi1 > mi0 ? mi1 - mi0 : mi0 - mi1;
    const int majorSize = xMajor ? width : height, minorSize = xMajor ? height : width;
    std::vector<std::pair<int, int>> pixels;
    for (int major = 0; major < majorSize; ++major) {
        const Wide t = ma1 >= ma0 ? major - ma0 : ma0 - major;
        if (t < 0 || t > n) continue;
        // t * dm / n rounded to the nearest, a half going away from the first end: from (0,0) to
        // (4,2), t = 1 gives (4 + 4) / 8 = 1.
        const Wide k = n == 0 ? 0 : (2 * t * dm + n) / (2 * n);
        const Wide minor = mi1 >= mi0 ? mi0 + k : mi0 - k;
        if (minor < 0 || minor >= minorSize) continue;
        const int m = static_cast<int>(static_cast<Coord>(minor));
        pixels.emplace_back(xMajor ? major : m, xMajor ? m : major);
    }
    return pixels;
}

}  // namespace demo3d::testing
