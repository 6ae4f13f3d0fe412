// What a frame of the animation costs to find and scale, without a display:
// the changed rectangles of 200 real frames (seed 4660), scaled into window
// pixels at the sizes of a window, a 1080p and a 2160p screen. Counters: the
// rectangles and the window pixels drawn per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/program.h"
#include "display/backends/window/damage.h"
#include "display/backends/window/layout.h"
#include "display/backends/window/scaler.h"
#include "display/host.h"
#include "display/phase.h"
#include "tests/support/testhost.h"

namespace {

using namespace demo3d;

// The screen at the end of each frame.
class Frames : public display::Observer {
public:
    void shown(const display::Framebuffer& screen, display::Phase phase, long, display::Time) override {
        if (phase == display::Phase::animation) screens.push_back(screen.pixels());
    }
    std::vector<std::vector<std::uint8_t>> screens;
};

const std::vector<std::vector<std::uint8_t>>& frames() {
    static Frames f;
    if (f.screens.empty()) {
        RunSettings settings;
        settings.pages = false;
        settings.frames = 300;
        settings.seed = 4660;
        testing::runHeadless(settings, {&f});
        // From frame 100: the objects spread over the screen.
        f.screens.erase(f.screens.begin(), f.screens.begin() + 100);
    }
    return f.screens;
}

void BM_ChangedRuns(benchmark::State& state) {
    const auto& s = frames();
    std::size_t i = 0, rects = 0, frames = 0;
    for (auto _ : state) {
        const auto r = display::changedRuns(s[i].data(), s[i + 1].data(), 640, 480, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(r.data());
        rects += r.size();
        ++frames;
        if (++i + 1 == s.size()) i = 0;
    }
    state.counters["rects_per_frame"] = static_cast<double>(rects) / frames;
}
BENCHMARK(BM_ChangedRuns)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

// Scaling the changed rectangles of one frame into a window of w x h.
void BM_ScaleChanged(benchmark::State& state) {
    const auto& s = frames();
    const display::Size out{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const display::Plan p = display::plan({640, 480}, false, out);
    const display::Scaler scaler({640, 480}, p.dest, p.nearest);
    std::vector<std::uint32_t> window(static_cast<std::size_t>(out.w) * out.h);
    const auto lut = display::argbPalette();
    std::vector<std::vector<display::Rect>> changed;
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        changed.push_back(
            display::changedRuns(s[i].data(), s[i + 1].data(), 640, 480, static_cast<int>(state.range(2))));
    std::size_t i = 0;
    double pixels = 0, frames = 0;
    for (auto _ : state) {
        for (const display::Rect& r : changed[i]) {
            const display::Rect o = scaler.shows(r);
            scaler.draw(s[i + 1].data(), o, window.data(), out.w * 4, lut);
            pixels += static_cast<double>(o.w) * o.h;
        }
        benchmark::DoNotOptimize(window.data());
        ++frames;
        if (++i == changed.size()) i = 0;
    }
    state.counters["pixels_per_frame"] = pixels / frames;
}
void outputsAndGaps(benchmark::internal::Benchmark* b) {
    for (auto [w, h] : {std::pair{640, 480}, {1920, 1080}, {3840, 2160}, {1280, 800}})
        for (int gap : {1, 2, 4, 8}) b->Args({w, h, gap});
}
BENCHMARK(BM_ScaleChanged)->Apply(outputsAndGaps)->ArgNames({"w", "h", "gap"});

// The whole window, as on an exposure.
void BM_ScaleWhole(benchmark::State& state) {
    const auto& s = frames();
    const display::Size out{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const display::Plan p = display::plan({640, 480}, false, out);
    const display::Scaler scaler({640, 480}, p.dest, p.nearest);
    std::vector<std::uint32_t> window(static_cast<std::size_t>(out.w) * out.h);
    const auto lut = display::argbPalette();
    for (auto _ : state) {
        scaler.draw(s[0].data(), p.dest, window.data(), out.w * 4, lut);
        benchmark::DoNotOptimize(window.data());
    }
}
BENCHMARK(BM_ScaleWhole)->Args({640, 480})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// A window of the benchmark's size and the window parts each frame draws.
struct Window {
    explicit Window(const benchmark::State& state)
        : out{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))} {
        const display::Plan p = display::plan({640, 480}, false, out);
        scaler = display::Scaler({640, 480}, p.dest, p.nearest);
        const auto& s = frames();
        for (std::size_t i = 0; i + 1 < s.size(); ++i) {
            parts.emplace_back();
            for (const display::Rect& r : display::changedRuns(s[i].data(), s[i + 1].data(), 640, 480, 4))
                parts.back().push_back(scaler.shows(r));
        }
    }
    display::Size out;
    display::Scaler scaler;
    std::vector<std::vector<display::Rect>> parts;
};

// The changed parts into a window whose lines are not in the cache, as between two
// frames of the running program (a 48 MB sweep before each frame, not timed).
void BM_ScaleChangedCold(benchmark::State& state) {
    const Window w(state);
    std::vector<std::uint32_t> window(static_cast<std::size_t>(w.out.w) * w.out.h);
    std::vector<std::uint8_t> sweep(48u << 20, 1);
    const auto lut = display::argbPalette();
    const auto& s = frames();
    std::size_t i = 0;
    unsigned sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t k = 0; k < sweep.size(); k += 64) sum += sweep[k]++;
        state.ResumeTiming();
        w.scaler.draw(s[i + 1].data(), w.parts[i], window.data(), w.out.w * 4, w.out.h, lut);
        benchmark::DoNotOptimize(window.data());
        if (++i == w.parts.size()) i = 0;
    }
    benchmark::DoNotOptimize(sum);
}
// Each iteration sweeps 48 MB: a fixed count keeps the run short.
BENCHMARK(BM_ScaleChangedCold)->Args({640, 480})->Args({1920, 1080})->Args({3840, 2160})->Iterations(400);

// What is sent of a frame: the drawn parts gathered into tiles and cut to
// what they hold. Counters: window pixels drawn, sent, and the rectangles.
void BM_SendTiles(benchmark::State& state) {
    const Window w(state);
    std::size_t i = 0;
    double drawn = 0, sent = 0, rects = 0, frames = 0;
    for (auto _ : state) {
        const auto tiles = display::coarsen(w.parts[i], w.out.w, w.out.h, 16);
        benchmark::DoNotOptimize(tiles.data());
        for (const display::Rect& r : w.parts[i]) drawn += static_cast<double>(r.w) * r.h;
        for (const display::Rect& r : tiles) sent += static_cast<double>(r.w) * r.h;
        rects += static_cast<double>(tiles.size());
        ++frames;
        if (++i == w.parts.size()) i = 0;
    }
    state.counters["drawn_per_frame"] = drawn / frames;
    state.counters["sent_per_frame"] = sent / frames;
    state.counters["rects_per_frame"] = rects / frames;
}
BENCHMARK(BM_SendTiles)->Args({640, 480})->Args({1920, 1080})->Args({3840, 2160});

}  // namespace
