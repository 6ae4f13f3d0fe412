// Lines on an indexed raster, clipped exactly (in wide arithmetic when their
// ends lie far off), so that clipping never changes which pixels a line sets.
#include "render/raster.h"

#include <algorithm>
#include <array>

#include "render/wide.h"

namespace demo3d {

namespace {

// Floor division for a positive divisor.
template <class Int>
Int floorDiv(Int a, Int b) {
    Int q = a / b;
    if ((a % b != 0) && (a < 0)) --q;
    return q;
}

template <class Int>
Int ceilDiv(Int a, Int b) {
    return -floorDiv<Int>(-a, b);
}

// The steps of a line that land on the screen, and its stepping state at the
// first of them. Once clipped every value fits 64 bits, however far the ends.
struct Span {
    Coord first = 0, last = -1;  // steps t visited
    Coord k = 0;                 // the minor offset at `first`
    Coord err = 0;               // (2 t dm + n) mod 2n at `first`
    Coord twoN = 0, stepK = 0, stepErr = 0;
};

// n > 0 steps along the major axis from ma0 (direction sMajor), dm >= 0 along
// the minor from mi0. Int must hold 4 n dm: 64 bits for ends near the screen,
// 128 for ends far off.
template <class Int>
Span visibleSteps(Coord ma0, Coord mi0, Coord n, Coord dm, int sMajor, int sMinor, Coord majorLimit, Coord minorLimit) {
    Span none;
    // Steps t with the major coordinate inside 0..majorLimit.
    Int tLo = 0, tHi = n;
    if (sMajor > 0) {
        tLo = std::max(tLo, Int(0) - ma0);
        tHi = std::min(tHi, Int(majorLimit) - ma0);
    } else {
        tLo = std::max(tLo, Int(ma0) - majorLimit);
        tHi = std::min(tHi, Int(ma0));
    }
    if (tLo > tHi) return none;

    // Narrow further to the steps whose minor coordinate can be on the screen:
    // offset k = floor((2 t dm + n) / 2n) must lie in the range that puts
    // minor0 + sMinor k inside 0..minorLimit.
    if (dm > 0) {
        Int kLo, kHi;
        if (sMinor > 0) {
            kLo = Int(0) - mi0;
            kHi = Int(minorLimit) - mi0;
        } else {
            kLo = Int(mi0) - minorLimit;
            kHi = Int(mi0);
        }
        if (kHi < 0 || kLo > dm) return none;
        kLo = std::max(kLo, Int(0));
        kHi = std::min(kHi, Int(dm));
        // k(t) >= kLo  <=>  2 t dm + n >= 2n kLo  <=>  t >= ceil((2n kLo - n) / 2 dm)
        // k(t) <= kHi  <=>  2 t dm + n < 2n (kHi + 1)  <=>  t <= floor((2n (kHi+1) - n - 1) / 2 dm)
        tLo = std::max(tLo, ceilDiv<Int>(2 * Int(n) * kLo - n, 2 * Int(dm)));
        tHi = std::min(tHi, floorDiv<Int>(2 * Int(n) * (kHi + 1) - n - 1, 2 * Int(dm)));
        if (tLo > tHi) return none;
    } else if (mi0 < 0 || mi0 > minorLimit) {
        return none;
    }

    const Int twoN = 2 * Int(n);
    const Int start = 2 * tLo * dm + n;
    Span s;
    s.first = static_cast<Coord>(tLo);
    s.last = static_cast<Coord>(tHi);
    s.k = static_cast<Coord>(start / twoN);
    s.err = static_cast<Coord>(start % twoN);
    s.twoN = static_cast<Coord>(twoN);
    s.stepK = dm == n ? 1 : 0;
    s.stepErr = dm == n ? 0 : 2 * dm;
    return s;
}

// Ends this near the screen keep every product of the clipping inside 64 bits.
constexpr Coord kNear = Coord{1} << 28;

bool near(Coord v) { return static_cast<std::uint64_t>(v) + kNear <= std::uint64_t{2} * kNear; }

// `count` pixels from index `at`: each step moves `step`, and `minorStep`
// more whenever the error term passes 2n.
void stepPixels(std::uint8_t* pixels, Coord at, Coord count, Coord step, Coord minorStep, Coord err, Coord stepErr,
                Coord twoN, std::uint8_t color) {
    // Which steps also move the minor way follows no pattern a branch
    // predictor learns: choose without branching.
    err -= twoN;
    for (; count > 0; --count) {
        pixels[at] = color;
        err += stepErr;
        const Coord over = ~(err >> 63);  // all ones once the error is past 2n
        at += step + (minorStep & over);
        err -= twoN & over;
    }
}

bool inside(Coord v, Coord size) { return static_cast<std::uint64_t>(v) < static_cast<std::uint64_t>(size); }

// a when `which`, else b, without a branch: which way a line runs follows no
// pattern a branch predictor learns.
Coord pick(bool which, Coord a, Coord b) { return b ^ ((a ^ b) & -Coord{which}); }

// Lines of this many steps or fewer find each step's minor offset by a
// multiplication.
constexpr Coord kShort = 1023;

// ceil(2^32 / 2n). For a dividend v below 2^21 and 2n below 2^11, as on a line
// of kShort steps or fewer, (v * kInverse[n]) >> 32 is floor(v / 2n): the
// error of the rounded-up inverse stays below v / 2^32 <= 1 / 2n.
constexpr std::array<std::uint32_t, kShort + 1> kInverse = [] {
    std::array<std::uint32_t, kShort + 1> inverse{};
    for (Coord n = 1; n <= kShort; ++n) {
        inverse[n] = static_cast<std::uint32_t>(((Coord{1} << 32) + 2 * n - 1) / (2 * n));
    }
    return inverse;
}();

// The n + 1 pixels of a short line from index `at`, n <= kShort. Each step's
// minor offset comes from t alone rather than from an error term carried from
// the step before, so the steps do not wait on each other.
void stepShort(std::uint8_t* pixels, Coord at, Coord n, Coord dm, Coord majorStep, Coord minorStep,
               std::uint8_t color) {
    const Coord inverse = kInverse[static_cast<std::size_t>(n)];
    Coord dividend = n;  // 2 t dm + n
    for (Coord count = n + 1; count > 0; --count) {
        pixels[at + ((dividend * inverse) >> 32) * minorStep] = color;
        dividend += 2 * dm;
        at += majorStep;
    }
}

// A line with an end off the screen on a width x height raster: the visible
// steps found, then stepped. False when none is visible. Apart, so that the
// lines wholly on the screen need none of its stack frame.
[[gnu::noinline]] bool drawClipped(std::uint8_t* pixels, Coord width, Coord height, Coord x1, Coord y1, Coord x2,
                                   Coord y2, std::uint8_t color) {
    const bool nearEnds = near(x1) && near(y1) && near(x2) && near(y2);
    if (!nearEnds) {
        // Far enough for any position the program makes, near enough that the
        // products of the clipping fit in 128 bits.
        constexpr Coord kLimit = Coord{1} << 60;
        x1 = std::clamp(x1, -kLimit, kLimit);
        y1 = std::clamp(y1, -kLimit, kLimit);
        x2 = std::clamp(x2, -kLimit, kLimit);
        y2 = std::clamp(y2, -kLimit, kLimit);
    }
    const bool xMajor = (x2 > x1 ? x2 - x1 : x1 - x2) >= (y2 > y1 ? y2 - y1 : y1 - y2);
    const Coord ma0 = xMajor ? x1 : y1;
    const Coord ma1 = xMajor ? x2 : y2;
    const Coord mi0 = xMajor ? y1 : x1;
    const Coord mi1 = xMajor ? y2 : x2;
    const Coord majorLimit = xMajor ? width - 1 : height - 1;
    const Coord minorLimit = xMajor ? height - 1 : width - 1;

    const Coord n = ma1 >= ma0 ? ma1 - ma0 : ma0 - ma1;
    const Coord dm = mi1 >= mi0 ? mi1 - mi0 : mi0 - mi1;
    const int sMajor = ma1 >= ma0 ? 1 : -1;
    const int sMinor = mi1 >= mi0 ? 1 : -1;
    // A single pixel off the screen.
    if (n == 0) return false;

    const Span s = nearEnds ? visibleSteps<Coord>(ma0, mi0, n, dm, sMajor, sMinor, majorLimit, minorLimit)
                            : visibleSteps<Wide>(ma0, mi0, n, dm, sMajor, sMinor, majorLimit, minorLimit);
    if (s.first > s.last) return false;

    const Coord major = ma0 + sMajor * s.first;
    const Coord minor = mi0 + sMinor * s.k;
    const Coord majorStep = xMajor ? sMajor : sMajor * width;
    const Coord minorStep = xMajor ? sMinor * width : sMinor;
    const Coord at = xMajor ? minor * width + major : major * width + minor;
    stepPixels(pixels, at, s.last - s.first + 1, majorStep + s.stepK * minorStep, minorStep, s.err, s.stepErr, s.twoN,
               color);
    return true;
}

}  // namespace

// The pixel at step t (0..n along the major axis) is
//   major0 + smajor * t,  minor0 + sminor * floor((2 t |dminor| + n) / 2n),
// so every pixel depends only on the line's ends and t, never on where
// drawing started. Only the steps that land on the screen are visited, with
// an error term started exactly at the first of them, so the loop needs no
// bounds check.
bool drawLine(const Raster& raster, Coord x1, Coord y1, Coord x2, Coord y2, std::uint8_t color) {
    const Coord width = raster.width;
    const Coord height = raster.height;
    // One branch for the four tests, as whole numbers: and-ing bools is a slip to clang.
    const unsigned onScreen = unsigned{inside(x1, width)} & unsigned{inside(x2, width)} & unsigned{inside(y1, height)} &
                              unsigned{inside(y2, height)};
    if (onScreen != 0) {
        // Wholly on the screen, as most lines are: every step from t = 0.
        const Coord dx = x2 - x1, dy = y2 - y1;
        const Coord ax = pick(dx < 0, -dx, dx), ay = pick(dy < 0, -dy, dy);
        const Coord sx = pick(dx < 0, -1, 1), sy = pick(dy < 0, -width, width);
        const bool xMajor = ax >= ay;
        const Coord n = pick(xMajor, ax, ay), dm = pick(xMajor, ay, ax);
        const Coord majorStep = pick(xMajor, sx, sy), minorStep = pick(xMajor, sy, sx);
        if (n <= kShort) {
            stepShort(raster.pixels, y1 * width + x1, n, dm, majorStep, minorStep, color);
        } else {
            // The minor offset is 0 at t = 0, the error n.
            stepPixels(raster.pixels, y1 * width + x1, n + 1, dm == n ? majorStep + minorStep : majorStep, minorStep, n,
                       dm == n ? 0 : 2 * dm, 2 * n, color);
        }
        return true;
    }
    return drawClipped(raster.pixels, width, height, x1, y1, x2, y2, color);
}

}  // namespace demo3d
