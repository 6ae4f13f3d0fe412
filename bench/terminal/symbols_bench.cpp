// The whole program in the two symbol modes (quadrants, braille) at 160x50
// cells, seed 4660, frames 1 to 1000: what each frame writes, and the CPU time
// for drawing and presenting. Also the present alone, on a busy frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "display/backends/terminal/painter.h"
#include "display/host.h"
#include "scene/state.h"
#include "tests/support/testhost.h"

namespace {

using namespace demo3d;
using namespace demo3d::display;

constexpr term::TermSize kSize{160, 50, 0, 0};
constexpr long kFrames = 1000;

// Paints into memory as the terminal backend would write; no waiting.
class MemoryTerminal : public Backend {
public:
    explicit MemoryTerminal(std::unique_ptr<term::Painter> painter) : painter_(std::move(painter)) {}
    void present(const Framebuffer& screen, Phase phase) override {
        out_.clear();
        painter_->paint(screen, kSize, out_, isPage(phase));
        pending_ += out_.size();
    }
    void wait(Time deadline, bool untilKey, KeyQueue& keys) override {
        if (untilKey) keys.push(' ');
        clock_ = std::max(clock_, deadline);
    }
    void poll(KeyQueue&) override {}
    Time now() override { return clock_; }
    void close() override {}

    std::size_t take() { return std::exchange(pending_, 0); }

private:
    std::unique_ptr<term::Painter> painter_;
    std::string out_;
    std::size_t pending_ = 0;
    Time clock_{0};
};

// Notes the bytes of each frame's present (delay k ends frame k).
class FrameBytes : public Observer {
public:
    MemoryTerminal* terminal = nullptr;
    std::vector<std::size_t> bytes;
    void shown(const Framebuffer&, Phase phase, long count, Time) override {
        const std::size_t b = terminal->take();
        if (phase == Phase::animation && count >= 1 && count <= kFrames) bytes.push_back(b);
    }
};

std::unique_ptr<term::Painter> painterFor(bool braille, term::ColorDepth depth) {
    return braille ? term::makeBraillePainter(depth) : term::makeSymbolPainter(depth);
}

void runOnce(bool braille, term::ColorDepth depth, FrameBytes& frames) {
    MemoryTerminal backend(painterFor(braille, depth));
    frames.terminal = &backend;
    frames.bytes.clear();
    RunSettings settings;
    settings.seed = 4660;
    settings.frames = kFrames;
    Program program(settings, true, false);
    Host host(backend, false, {&frames});
    host.run(program);
}

void BM_SymbolRun(benchmark::State& state) {
    const bool braille = state.range(0) != 0;
    const auto depth = static_cast<term::ColorDepth>(state.range(1));
    FrameBytes frames;
    double cpu = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        runOnce(braille, depth, frames);
        cpu += double(std::clock() - start) / CLOCKS_PER_SEC;
    }
    std::vector<std::size_t> b = frames.bytes;
    std::sort(b.begin(), b.end());
    state.counters["frames"] = static_cast<double>(b.size());
    state.counters["bytes_median"] = b.empty() ? 0 : static_cast<double>(b[b.size() / 2]);
    state.counters["bytes_max"] = b.empty() ? 0 : static_cast<double>(b.back());
    state.counters["cpu_us_per_frame"] = cpu / static_cast<double>(state.iterations()) / kFrames * 1e6;
}
BENCHMARK(BM_SymbolRun)
    ->ArgNames({"braille", "depth"})
    ->ArgsProduct({{0, 1},
                   {static_cast<int>(term::ColorDepth::ansi16), static_cast<int>(term::ColorDepth::indexed256),
                    static_cast<int>(term::ColorDepth::truecolor)}})
    ->Unit(benchmark::kMillisecond);

// One present of a frame in the middle of the animation, against the frame
// before it: the cost a wait adds.
void BM_PresentFrame(benchmark::State& state) {
    Framebuffer before(640, 480), after(640, 480);
    unsigned s = 4660;
    auto next = [&] { return (s = s * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < 19 * 24; ++i) {
        const Coord x = next() % 640, y = next() % 480;
        drawLine(before, x, y, x + next() % 80, y + next() % 80, static_cast<std::uint8_t>(1 + next() % 15));
    }
    after = before;
    for (int i = 0; i < 200; ++i) after.set(next() % 640, next() % 480, static_cast<std::uint8_t>(1 + next() % 15));
    auto painter = painterFor(state.range(0) != 0, term::ColorDepth::indexed256);
    std::string out;
    painter->paint(before, kSize, out, false);
    bool flip = false;
    for (auto _ : state) {
        out.clear();
        painter->paint(flip ? before : after, kSize, out, false);
        flip = !flip;
        benchmark::DoNotOptimize(out.data());
    }
    // The bytes of one way, whichever way the loop ended.
    out.clear();
    painter->paint(before, kSize, out, false);
    out.clear();
    painter->paint(after, kSize, out, false);
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_PresentFrame)->ArgName("braille")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
