// State shared by the graphics and console operations: one display, one host.
// Internal to the display layer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display/backend.h"
#include "display/host.h"

namespace demo3d::display {

struct DrawSettings {
    int color = 15;
    int fillPattern = 1;
    int fillColor = 15;
    int horiz = 0;  // left
    int vert = 2;   // top
};

struct HostState {
    HostSettings settings;
    std::unique_ptr<Backend> backend;
    std::unique_ptr<Backend> injected;
    std::unique_ptr<Framebuffer> screen;
    DrawSettings draw;
    int mode = 0;
    int lastResult = 0;
    bool finished = false;
    std::string failure;

    KeyQueue keys;
    std::vector<Observer*> observers;
    long pollTarget = 0;
    long polls = 0;
    long keyWaits = 0;
    long delays = 0;
    std::uint64_t presentedVersion = ~std::uint64_t{0};
};

// Made on first use. The graphics operations reach it for every pixel they
// set, so after that it is one load away.
[[gnu::cold]] HostState& makeHost();
inline HostState* madeHost = nullptr;
inline HostState& host() { return madeHost ? *madeHost : makeHost(); }

// Shows the screen if anything changed since it was last shown.
void presentIfChanged();
// Tells the observers the run is over and gives the host back.
void endGraphics();

}  // namespace demo3d::display
