// The screen scaled into the window's own pixels, any part of it on its own:
// whole pixels as far as they go, then a smooth stretch of the last fraction,
// as `plan` says. Smaller than the screen, a window pixel is lit where any
// screen pixel under it is (so one-pixel lines stay unbroken), in the colour
// most of them have. A part drawn alone comes out the same as in a whole picture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "display/backends/window/layout.h"

namespace demo3d::display {

class Scaler {
public:
    Scaler() = default;
    // For `screen` shown on `dest` (window coordinates), blown up by `nearest`
    // first.
    Scaler(Size screen, Rect dest, int nearest);

    Rect dest() const { return dest_; }

    // The window pixels that show anything of screen rectangle `r`: with the
    // smooth stretch, a screen pixel colours its neighbours' edges too.
    Rect shows(Rect r) const;

    // Window rectangle `out` (inside dest) from `screen`'s colour numbers,
    // written as `lut` colours into `pixels` (the window's top-left, `pitch`
    // bytes a row). Colours are blended byte by byte, so any 32-bit format with
    // 8-bit channels works. Not to be called from two threads at once (it
    // keeps rows of its own).
    void draw(const std::uint8_t* screen, Rect out, std::uint32_t* pixels, int pitch,
              const std::array<std::uint32_t, 16>& lut) const;
    // Parts of a frame (`shows` rectangles) into a window `height` rows high.
    void draw(const std::uint8_t* screen, const std::vector<Rect>& parts, std::uint32_t* pixels, int pitch, int height,
              const std::array<std::uint32_t, 16>& lut) const;

private:
    // One axis: each window pixel reads screen pixel `from`, blended with `to`
    // by weight/256; shrunk, it reads the screen pixels from `from` to `to`.
    struct Tap {
        int from = 0;
        int to = 0;
        int weight = 0;
    };
    // Grown, as a Tap whose `to` is `from` + 1 where it mixes: small, since
    // a frame reads these tables cold.
    struct Near {
        std::uint16_t from = 0;
        std::uint8_t weight = 0;
    };
    static std::vector<Near> pack(const std::vector<Tap>& taps);
    // Window columns [i0, i1) of screen row `a`, into `to` (at column i0).
    void scaleRow(const std::uint8_t* a, int i0, int i1, std::uint32_t* to,
                  const std::array<std::uint32_t, 16>& lut) const;
    static std::vector<Tap> taps(int screen, int nearest, int dest);
    // Shrunk: the screen pixels under each window pixel; grown, the nearest one.
    static std::vector<Tap> spans(int screen, int dest);
    void drawShrunk(const std::uint8_t* screen, int i0, int i1, int j0, int j1, std::uint32_t* pixels, int pitch,
                    const std::array<std::uint32_t, 16>& lut) const;
    // Window pixels [first, end) that read screen pixel i; end 0 for none.
    static void reach(const std::vector<Tap>& taps, int screen, std::vector<int>& first, std::vector<int>& end);

    Size screen_;
    Rect dest_;
    bool shrunk_ = false;
    // The columns that mix two screen pixels, left to right, then INT_MAX;
    // for each column, where the ones from it on start in that list.
    std::vector<int> mixedColumns_, mixedFrom_;
    // Screen rows scaled along, as wide as the part drawn.
    mutable std::array<std::vector<std::uint32_t>, 2> scaled_;
    // Shrunk: spans; grown: the near taps.
    std::vector<Tap> columns_, rows_;
    std::vector<Near> nearColumns_, nearRows_;
    std::vector<int> columnFirst_, columnEnd_, rowFirst_, rowEnd_;
};

}  // namespace demo3d::display
