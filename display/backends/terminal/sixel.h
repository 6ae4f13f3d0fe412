// Sixel pictures of our own: the screen is sixteen palette colours already, so
// scaling it by whole pixels and writing sixels needs no colour matching, and
// only the rows that changed are looked at again. Pure, no terminal needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo3d::display::term {

// The screen's pixels scaled to a picture of w x h pixels, each a palette
// colour. A picture pixel is lit whenever a screen pixel under it is (the
// rarest lit colour wins, as in the cells), so stars and one-pixel lines
// survive any scale. Rows whose screen rows did not change are kept.
class PictureScaler {
public:
    void scale(const std::uint8_t* screen, int screenW, int screenH, int w, int h);
    void invalidate() { prev_.clear(); }

    int width() const { return w_; }
    int height() const { return h_; }
    const std::uint8_t* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * w_; }
    // Whether row y may differ from the last scale's.
    bool changed(int y) const { return changed_[y] != 0; }

private:
    int srcW_ = 0, srcH_ = 0, w_ = 0, h_ = 0;
    std::vector<int> colStart_, rowStart_;  // first screen pixel of each picture pixel, and one past
    std::vector<std::uint8_t> prev_;        // the screen last scaled
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint8_t> changed_;
    std::vector<std::uint8_t> srcChanged_;
    std::vector<std::uint8_t> band_;
};

// Appends one sixel image of the `height` rows of `width` palette colours at
// `rows`, `stride` apart, over whatever was under it: black is the
// background (register 0), and the data reaches the far corner. Drawn at
// the cursor.
void appendSixels(const std::uint8_t* rows, int width, int height, std::size_t stride, std::string& out);

// The largest sixel picture a terminal shows, in pixels (0: it did not say).
struct SixelLimits {
    int maxWidth = 0, maxHeight = 0;
    bool operator==(const SixelLimits&) const = default;
};

}  // namespace demo3d::display::term
