/*
 * Measures the animation's speed and paints it, on a black patch, over the screen's top-right
 * corner. Counting turns frame ends into a rate once at least a second has passed, and drawing
 * shows the last rate made. Drawing hands the caller the pixels it covered, which must go back
 * before the program draws again.
 */
#include "display/fps.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "display/font.h"

namespace demo3d::display {

namespace {

constexpr int kCornerWidth = 80;
constexpr int kCornerHeight = 16;
constexpr std::uint8_t kFpsColor = 14;

}  // namespace

void FpsFigure::count(long frame, Time now) {
    // The first frame's end is the zero point and is not counted itself, so frames and time cover
    // the same span.
    if (frame == 1) {
        since_ = now;
        frames_ = 0;
        shown_ = -1;
        return;
    }
    ++frames_;
    const std::int64_t elapsed = (now - since_).count();
    const std::int64_t second = std::chrono::nanoseconds(std::chrono::seconds(1)).count();
    if (elapsed < second) return;
    // Adding half the divisor rounds to the nearest: 25 frames in 1.016 s are 24.6 a second and
    // show as 25.
    shown_ = static_cast<long>((frames_ * second + elapsed / 2) / elapsed);
    since_ = now;
    frames_ = 0;
}

std::vector<std::uint8_t> FpsFigure::draw(Framebuffer& fb) const {
    const int x0 = fb.width() - kCornerWidth;
    std::vector<std::uint8_t> under;
    under.reserve(kCornerWidth * kCornerHeight);
    for (int y = 0; y < kCornerHeight; ++y)
        for (int x = x0; x < fb.width(); ++x) under.push_back(fb.at(x, y));

    // The cap keeps the text to nine characters, 72 pixels; with its margins the patch then starts
    // 78 pixels from the right edge, inside the 80 saved.
    const std::string text = (shown_ < 0 ? std::string("--") : std::to_string(std::min(shown_, 99999L))) + " fps";
    const int left = fb.width() - 4 - 8 * static_cast<int>(text.size());
    const int top = 4;
    // On black, so that it reads over stars and lines.
    for (int y = top - 2; y < top + 10; ++y)
        for (int x = left - 2; x < fb.width() - 2; ++x) fb.set(x, y, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t* rows = glyph(static_cast<unsigned char>(text[i]));
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (rows[row] & (0x80 >> col)) fb.set(left + 8 * static_cast<int>(i) + col, top + row, kFpsColor);
    }
    return under;
}

// Walks the corner in draw()'s order, so `under` must come from a screen of the same width.
void FpsFigure::restore(Framebuffer& fb, const std::vector<std::uint8_t>& under) {
    const int x0 = fb.width() - kCornerWidth;
    std::size_t i = 0;
    for (int y = 0; y < kCornerHeight; ++y)
        for (int x = x0; x < fb.width(); ++x) fb.set(x, y, under[i++]);
}

}  // namespace demo3d::display
