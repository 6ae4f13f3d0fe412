// The frames-per-second figure: frames counted on the run's clock, figured
// once a second, and drawn over the top-right corner only while a frame's
// wait lasts, so that the animation never draws over it or erases it.
#pragma once

#include <cstdint>
#include <vector>

#include "display/backend.h"

namespace demo3d::display {

class FpsFigure {
public:
    // Frame `frame` (from 1) has ended at `now`.
    void count(long frame, Time now);
    // Draws the figure into the corner; returns the pixels it covered.
    std::vector<std::uint8_t> draw(Framebuffer& fb) const;
    // Puts back what draw() covered.
    static void restore(Framebuffer& fb, const std::vector<std::uint8_t>& under);

private:
    Time since_{0};
    long frames_ = 0;
    long shown_ = -1;  // none until a second has passed
};

}  // namespace demo3d::display
