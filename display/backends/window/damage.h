// What changed between two screens: a frame of the animation changes a few
// hundred pixels of 300,000, and only those are scaled and sent.
#pragma once

#include <cstdint>
#include <vector>

#include "display/backends/window/layout.h"

namespace demo3d::display {

// The pixels in which `before` and `now` (w x h colour numbers, row by row)
// differ, as runs along the rows: runs closer than `gap` equal pixels are one,
// and a run repeated in the rows below grows downwards. None overlap.
std::vector<Rect> changedRuns(const std::uint8_t* before, const std::uint8_t* now, int w, int h, int gap = 1);

// Changed pixels this close on a row are scaled as one run.
constexpr int kRunGap = 4;
// What is sent of them: the tiles of this many window pixels they touch.
constexpr int kSendTile = 16;

// The runs (gap kRunGap) in which `now` differs from `shown`, both w x h,
// copied into `shown`, which then equals `now`.
std::vector<Rect> takeChanges(std::vector<std::uint8_t>& shown, const std::vector<std::uint8_t>& now, int w, int h);

// Fewer and larger rectangles covering `rects` on a w x h screen: the tiles of
// tile x tile pixels they touch, neighbouring tiles in a row as one rectangle,
// a row of tiles repeated below growing downwards; each cut down to the box of
// what it holds of `rects`, since every pixel sent costs. None overlap.
std::vector<Rect> coarsen(const std::vector<Rect>& rects, int w, int h, int tile);

// What presenting cost, on stderr where DEMO3D_PRESENT_STATS is set (for
// measuring): the frames that changed something and the bytes sent for them.
void tellPresentCost(std::uint64_t frames, std::uint64_t bytesSent);

}  // namespace demo3d::display
