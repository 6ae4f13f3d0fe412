// The changed rectangles of a frame and the scaler that draws them, without a
// display: what is found covers every change and nothing twice, and a part
// drawn alone gives exactly what drawing the whole picture again would.
#include "display/backends/window/damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "display/backends/window/layout.h"
#include "display/backends/window/scaler.h"

namespace demo3d::display {
namespace {

using Screen = std::vector<std::uint8_t>;

bool inside(const Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

std::string show(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
}

// Every pixel that differs lies in a rectangle, no two rectangles share a
// pixel, and all lie on the screen.
void expectCovers(const Screen& a, const Screen& b, int w, int h, const std::vector<Rect>& rects) {
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        EXPECT_TRUE(r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= w && r.y + r.h <= h) << show(r);
        for (std::size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(overlap(r, rects[j])) << show(r) << " " << show(rects[j]);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (a[static_cast<std::size_t>(y) * w + x] == b[static_cast<std::size_t>(y) * w + x]) continue;
            bool found = false;
            for (const Rect& r : rects) found = found || inside(r, x, y);
            EXPECT_TRUE(found) << "pixel " << x << "," << y << " changed but is in no rectangle";
        }
}

// A screen of random content; the next one changed in a few lines and dots,
// as a frame of the animation is.
Screen changed(const Screen& s, int w, int h, std::mt19937& rng, int dots) {
    Screen t = s;
    std::uniform_int_distribution<int> px(0, w - 1), py(0, h - 1), colour(0, 15);
    for (int i = 0; i < dots; ++i)
        t[static_cast<std::size_t>(py(rng)) * w + px(rng)] = static_cast<std::uint8_t>(colour(rng));
    // A vertical line, which runs repeat row after row.
    const int x = px(rng), y = py(rng);
    for (int k = 0; k < 30 && y + k < h; ++k) t[static_cast<std::size_t>(y + k) * w + x] ^= 1;
    return t;
}

TEST(WindowDamage, RunsCoverEveryChangedPixelOnceAndNoMore) {
    struct Case {
        int w, h, dots, gap;
    } cases[] = {
        {640, 480, 700, 1}, {640, 480, 700, 4}, {640, 350, 50, 8}, {13, 7, 20, 1}, {37, 5, 100, 3}, {1, 1, 1, 1},
    };
    std::mt19937 rng(4660);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " gap " + std::to_string(c.gap));
        Screen a(static_cast<std::size_t>(c.w) * c.h);
        for (auto& p : a) p = static_cast<std::uint8_t>(rng() & 15);
        const Screen b = changed(a, c.w, c.h, rng, c.dots);
        const auto runs = changedRuns(a.data(), b.data(), c.w, c.h, c.gap);
        expectCovers(a, b, c.w, c.h, runs);
        // A run starts and ends on a changed pixel of each of its rows, and
        // the equal pixels inside it are fewer than the gap in a row.
        for (const Rect& r : runs) {
            for (int y = r.y; y < r.y + r.h; ++y) {
                auto differs = [&](int x) {
                    return a[static_cast<std::size_t>(y) * c.w + x] != b[static_cast<std::size_t>(y) * c.w + x];
                };
                EXPECT_TRUE(differs(r.x) && differs(r.x + r.w - 1)) << show(r) << " row " << y;
                int same = 0;
                for (int x = r.x; x < r.x + r.w; ++x) {
                    same = differs(x) ? 0 : same + 1;
                    EXPECT_LT(same, c.gap) << show(r) << " row " << y;
                }
            }
        }
        EXPECT_TRUE(changedRuns(a.data(), a.data(), c.w, c.h, c.gap).empty());
    }
}

// What is sent: no tile the runs do not touch, and each rectangle no larger
// than what it holds of them (every edge row and column has a run's pixel).
TEST(WindowDamage, TilesCoverTheRunsCutToWhatTheyHold) {
    struct Case {
        int w, h, tile;
    } cases[] = {{640, 480, 8}, {1920, 1080, 36}, {100, 30, 16}, {5, 5, 8}};
    std::mt19937 rng(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " tile " + std::to_string(c.tile));
        Screen a(static_cast<std::size_t>(c.w) * c.h), b;
        b = changed(a, c.w, c.h, rng, 200);
        const auto runs = changedRuns(a.data(), b.data(), c.w, c.h, 1);
        const auto tiles = coarsen(runs, c.w, c.h, c.tile);
        expectCovers(a, b, c.w, c.h, tiles);
        auto holds = [&](const Rect& area) {
            return std::any_of(runs.begin(), runs.end(), [&](const Rect& r) { return overlap(r, area); });
        };
        for (const Rect& t : tiles) {
            EXPECT_TRUE(holds({t.x, t.y, t.w, 1}) && holds({t.x, t.y + t.h - 1, t.w, 1})) << show(t);
            EXPECT_TRUE(holds({t.x, t.y, 1, t.h}) && holds({t.x + t.w - 1, t.y, 1, t.h})) << show(t);
            for (int ty = t.y / c.tile; ty <= (t.y + t.h - 1) / c.tile; ++ty)
                for (int tx = t.x / c.tile; tx <= (t.x + t.w - 1) / c.tile; ++tx)
                    EXPECT_TRUE(holds({tx * c.tile, ty * c.tile, c.tile, c.tile})) << show(t);
        }
        EXPECT_TRUE(coarsen({}, c.w, c.h, c.tile).empty());
    }
}

// The picture drawn whole, into a window of `out`.
std::vector<std::uint32_t> whole(const Scaler& s, const Screen& screen, Size out) {
    std::vector<std::uint32_t> window(static_cast<std::size_t>(out.w) * out.h, 0xDEADBEEF);
    s.draw(screen.data(), s.dest(), window.data(), out.w * 4, argbPalette());
    return window;
}

// What the window backend relies on: after a change inside screen rectangle
// r, drawing only shows(r) of the new screen over the old picture gives the
// new picture, at every kind of scale.
TEST(WindowScaler, APartDrawnAloneIsThePictureDrawnWhole) {
    struct Case {
        Size screen;
        bool square;
        Size out;
    } cases[] = {
        {{640, 480}, false, {640, 480}},                                     // as it is
        {{640, 480}, false, {1280, 1024}},                                   // whole pixels, bars
        {{640, 480}, false, {1920, 1080}},                                   // whole pixels, then a stretch
        {{640, 480}, false, {1280, 800}},                                    // the root window of a laptop
        {{640, 480}, false, {3840, 2160}}, {{640, 480}, false, {300, 200}},  // a preview, smaller than the screen
        {{640, 350}, false, {1000, 700}},                                    // EGA at 4:3
        {{640, 350}, true, {641, 351}},
    };
    std::mt19937 rng(99);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.out.w) + "x" + std::to_string(c.out.h));
        const Plan p = plan(c.screen, c.square, c.out);
        const Scaler s(c.screen, p.dest, p.nearest);
        const int w = c.screen.w, h = c.screen.h;
        Screen a(static_cast<std::size_t>(w) * h);
        for (auto& px : a) px = static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() & 15 : 0);
        const auto before = whole(s, a, c.out);
        auto change = [&](Screen& b, const Rect& r) {
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x)
                    b[static_cast<std::size_t>(y) * w + x] =
                        static_cast<std::uint8_t>((a[static_cast<std::size_t>(y) * w + x] + 7) & 15);
        };
        const Rect changes[] = {{0, 0, 1, 1},     {w - 1, h - 1, 1, 1}, {100, 200, 1, 30},
                                {311, 17, 40, 1}, {0, 100, w, 2},       {5, 5, 64, 64}};
        for (const Rect& r : changes) {
            SCOPED_TRACE(show(r));
            Screen b = a;
            change(b, r);
            auto window = before;
            const Rect o = s.shows(r);
            s.draw(b.data(), o, window.data(), c.out.w * 4, argbPalette());
            const auto want = whole(s, b, c.out);
            std::size_t differ = 0;
            for (std::size_t i = 0; i < want.size(); ++i) differ += window[i] != want[i];
            EXPECT_EQ(differ, 0u) << "pixels left out of " << show(o);
        }
        // All of them as one frame's parts, as the window draws them (their
        // lines asked for first in a large window).
        Screen b = a;
        std::vector<Rect> parts;
        for (const Rect& r : changes) {
            change(b, r);
            parts.push_back(s.shows(r));
        }
        auto window = before;
        s.draw(b.data(), parts, window.data(), c.out.w * 4, c.out.h, argbPalette());
        EXPECT_TRUE(window == whole(s, b, c.out)) << "a frame's parts together";
    }
}

// Whole pixels where the scale is whole: every window pixel is one of the 16
// colours, each screen pixel a block.
TEST(WindowScaler, WholeScalesAreBlocksOfTheSixteenColours) {
    const Screen screen = [] {
        Screen s(640 * 480);
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>((i * 7 + i / 640) & 15);
        return s;
    }();
    for (int k : {1, 2, 3}) {
        const Size out{640 * k, 480 * k};
        const Plan p = plan({640, 480}, false, out);
        const auto window = whole(Scaler({640, 480}, p.dest, p.nearest), screen, out);
        const auto lut = argbPalette();
        std::size_t wrong = 0;
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x)
                wrong += window[static_cast<std::size_t>(y) * out.w + x] !=
                         lut[screen[static_cast<std::size_t>(y / k) * 640 + x / k]];
        EXPECT_EQ(wrong, 0u) << "scale " << k;
    }
}

// Smaller than the screen (a settings dialog's preview), no lit pixel is lost:
// the window pixel each falls in is lit, no other is, and a one-pixel line
// stays unbroken.
TEST(WindowScaler, ShrunkEveryLitPixelLightsTheWindowPixelItFallsIn) {
    struct Case {
        Size screen;
        Size out;
    } cases[] = {{{640, 480}, {200, 150}}, {{640, 480}, {100, 75}}, {{640, 480}, {333, 250}}, {{640, 350}, {200, 150}}};
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.h) + " rows into " + std::to_string(c.out.w) + "x" +
                     std::to_string(c.out.h));
        const int w = c.screen.w, h = c.screen.h;
        Screen screen(static_cast<std::size_t>(w) * h, 0);
        // Stars, and a line from corner to corner.
        for (int i = 0; i < 400; ++i) screen[rng() % screen.size()] = static_cast<std::uint8_t>(1 + rng() % 15);
        for (int x = 0; x < w; ++x) screen[static_cast<std::size_t>(x * (h - 1) / (w - 1)) * w + x] = 14;
        const Plan p = plan(c.screen, false, c.out);
        const auto window = whole(Scaler(c.screen, p.dest, p.nearest), screen, c.out);
        const auto lut = argbPalette();
        auto lit = [&](int x, int y) {
            const std::uint32_t v = window[static_cast<std::size_t>(p.dest.y + y) * c.out.w + p.dest.x + x];
            return v != lut[0];
        };
        std::size_t lost = 0, extra = 0;
        std::vector<std::uint8_t> falls(static_cast<std::size_t>(p.dest.w) * p.dest.h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (screen[static_cast<std::size_t>(y) * w + x])
                    falls[static_cast<std::size_t>(y * p.dest.h / h) * p.dest.w + x * p.dest.w / w] = 1;
        for (int y = 0; y < p.dest.h; ++y)
            for (int x = 0; x < p.dest.w; ++x) {
                const bool want = falls[static_cast<std::size_t>(y) * p.dest.w + x];
                lost += want && !lit(x, y);
                extra += !want && lit(x, y);
            }
        EXPECT_EQ(lost, 0u) << "lit screen pixels lost";
        EXPECT_EQ(extra, 0u) << "window pixels lit with nothing lit under them";
        // The line: lit in every window column, next to where it was lit in the one before.
        std::vector<int> before;
        for (int x = 0; x < p.dest.w; ++x) {
            const int want = static_cast<int>(static_cast<long>(x) * w / p.dest.w) * (h - 1) / (w - 1) * p.dest.h / h;
            std::vector<int> here;
            for (int y = std::max(0, want - 2); y <= std::min(p.dest.h - 1, want + 2); ++y) {
                const bool joined = before.empty() || std::any_of(before.begin(), before.end(),
                                                                  [&](int b) { return std::abs(b - y) <= 1; });
                if (lit(x, y) && joined) here.push_back(y);
            }
            ASSERT_FALSE(here.empty()) << "the line breaks at column " << x;
            before = here;
        }
    }
}

}  // namespace
}  // namespace demo3d::display
