// demo3d in a web browser: main reads the page's options and sets the run up,
// then returns; the page drives it from its own loop, one turn at a time
// (demo3dTurn), and asks for the screen; the files it writes reach the page
// as they are written (outputs/file/memoryfile.cpp).
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "app/run.h"
#include "outputs/png/png.h"

namespace {

using namespace demo3d;

std::unique_ptr<Run> run;

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    // A run that cannot start leaves the one before it to the page.
    if (std::unique_ptr<Run> next = Run::start(argc, argv, status)) run = std::move(next);
    return status;
}

// One turn: ends the wait the page has waited, steps the program to its next
// wait and shows the screen. Then the milliseconds until the next turn, or -1:
// when a key comes, or -2: the run is over (demo3dStatus).
extern "C" EMSCRIPTEN_KEEPALIVE double demo3dTurn() {
    if (!run || run->over()) return -2;
    const display::Host::Next next = run->turn();
    if (run->over()) return -2;
    if (next.kind == display::Host::Next::Kind::key) return -1;
    const display::Time left = next.deadline - run->backend().now();
    return std::max(0.0, std::chrono::duration<double, std::milli>(left).count());
}

extern "C" EMSCRIPTEN_KEEPALIVE int demo3dStatus() { return run ? run->status() : 0; }

// What is on the screen: "title", "animation", ... (phaseName), and the last
// animation frame done.
extern "C" EMSCRIPTEN_KEEPALIVE const char* demo3dPhase() {
    return display::phaseName(run ? run->program().phase() : display::Phase::start);
}
extern "C" EMSCRIPTEN_KEEPALIVE double demo3dFrame() {
    if (!run) return 0;
    const display::Stepped& program = run->program();
    return static_cast<double>(program.frame());
}

// The page's "save the screen" button: the live screen as the palette PNG a
// capture writes, handed to the page as /screen.png. 1 when written.
extern "C" EMSCRIPTEN_KEEPALIVE int demo3dSaveScreen() {
    const display::Framebuffer* screen = run ? run->program().screen() : nullptr;
    std::string why;
    if (!screen) return 0;
    if (!outputs::writePng(*screen, "/screen.png", why)) {
        std::fprintf(stderr, "demo3d: %s\n", why.c_str());
        return 0;
    }
    return 1;
}
