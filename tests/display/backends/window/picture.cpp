// Looking at what the demo drew.
#include "tests/display/backends/window/picture.h"

#include <chrono>
#include <cstdio>
#include <iterator>
#include <set>
#include <thread>

#include "display/framebuffer.h"

namespace demo3d::windowtest {

// Judges a shot of the screen pixel by pixel and gives the first fault as text, with an empty
// string for success. A picture that is black throughout is a fault too, so a window not yet drawn
// does not pass. The waiting function repeats this check on fresh shots until it passes.
std::string letterboxFault(const Image& shot, Box picture) {
    static const std::set<std::uint32_t> palette(std::begin(display::kPalette), std::end(display::kPalette));
    bool drawn = false;
    for (int y = 0; y < shot.h; ++y) {
        for (int x = 0; x < shot.w; ++x) {
            const std::uint32_t c = shot.rgb[static_cast<std::size_t>(y) * shot.w + x];
            const bool inside =
                x >= picture.x && x < picture.x + picture.w && y >= picture.y && y < picture.y + picture.h;
            char where[64];
            std::snprintf(where, sizeof where, "#%06x at %d,%d", c, x, y);
            if (!inside && c != 0) return std::string(where) + ", outside the picture";
            if (inside && !palette.count(c)) return std::string(where) + " is none of the 16 colours";
            drawn = drawn || (inside && c != 0);
        }
    }
    return drawn ? "" : "nothing is drawn";
}

std::string waitForPicture(XClient& client, unsigned long window, Box picture) {
    std::string fault = "no shot";
    // 250 rounds with 20 ms pauses give the demo at least five seconds before the last fault is
    // returned.
    for (int i = 0; i < 250 && !fault.empty(); ++i) {
        // A shot that could not be taken leaves the previous fault standing, so the loop goes on.
        if (auto shot = client.shot(window)) fault = letterboxFault(*shot, picture);
        if (!fault.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fault;
}

std::string hexId(unsigned long id) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", id);
    return hex;
}

}  // namespace demo3d::windowtest
