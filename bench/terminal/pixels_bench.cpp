// The whole program in the pixel modes (sixel, kitty) at 160x50 cells of 6x13
// pixels (xterm's default font), seed 4660, frames 1 to 1000: what each frame
// writes, how many pixels its sixel images cover (what a terminal's time
// grows with), and the CPU time for drawing and presenting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "display/backends/terminal/kitty.h"
#include "display/backends/terminal/painter.h"
#include "display/host.h"

namespace {

using namespace demo3d;
using namespace demo3d::display;

constexpr term::TermSize kSize{160, 50, 6, 13};
constexpr long kFrames = 1000;
// What one more image costs xterm, in pixels of image: about 0.1 ms against
// 12 ns a pixel (Debian 12's xterm 379 under Xvfb).
constexpr long kImageCost = 8300;

// The pixels of the sixel images in `out`, from their raster attributes, and
// each image's own cost as pixels.
long sixelArea(std::string_view out, long& images) {
    long area = 0;
    for (std::size_t at = out.find("q\"1;1;"); at != std::string_view::npos; at = out.find("q\"1;1;", at + 1)) {
        long w = 0, h = 0;
        std::size_t i = at + 6;
        while (i < out.size() && out[i] >= '0' && out[i] <= '9') w = w * 10 + (out[i++] - '0');
        ++i;
        while (i < out.size() && out[i] >= '0' && out[i] <= '9') h = h * 10 + (out[i++] - '0');
        area += w * h + kImageCost;
        ++images;
    }
    return area;
}

// Paints into memory as the terminal backend would write; no waiting.
class MemoryTerminal : public Backend {
public:
    explicit MemoryTerminal(std::unique_ptr<term::Painter> painter) : painter_(std::move(painter)) {}
    void present(const Framebuffer& screen, Phase phase) override {
        out_.clear();
        painter_->paint(screen, kSize, out_, isPage(phase));
        bytes_ += out_.size();
        area_ += sixelArea(out_, images_);
    }
    void wait(Time deadline, bool untilKey, KeyQueue& keys) override {
        if (untilKey) keys.push(' ');
        clock_ = std::max(clock_, deadline);
    }
    void poll(KeyQueue&) override {}
    Time now() override { return clock_; }
    void close() override {}

    struct Cost {
        std::size_t bytes;
        long area, images;
    };
    Cost take() { return {std::exchange(bytes_, 0), std::exchange(area_, 0), std::exchange(images_, 0)}; }

private:
    std::unique_ptr<term::Painter> painter_;
    std::string out_;
    std::size_t bytes_ = 0;
    long area_ = 0;
    long images_ = 0;
    Time clock_{0};
};

// Notes the bytes and image pixels of each frame's present.
class FrameCost : public Observer {
public:
    MemoryTerminal* terminal = nullptr;
    std::vector<std::size_t> bytes;
    std::vector<long> area, images;
    void shown(const Framebuffer&, Phase phase, long count, Time) override {
        const auto c = terminal->take();
        if (phase == Phase::animation && count >= 1 && count <= kFrames) {
            bytes.push_back(c.bytes);
            area.push_back(c.area);
            images.push_back(c.images);
        }
    }
};

template <typename T>
double median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : static_cast<double>(v[v.size() / 2]);
}
template <typename T>
double mean(const std::vector<T>& v) {
    return v.empty() ? 0
                     : static_cast<double>(std::accumulate(v.begin(), v.end(), T{})) / static_cast<double>(v.size());
}

void BM_PixelRun(benchmark::State& state) {
    const bool kitty = state.range(0) != 0;
    FrameCost frames;
    double cpu = 0;
    for (auto _ : state) {
        MemoryTerminal backend(kitty ? term::makeKittyPainter(term::ColorDepth::truecolor)
                                     : term::makeSixelPainter(term::ColorDepth::truecolor));
        frames.terminal = &backend;
        frames.bytes.clear();
        frames.area.clear();
        frames.images.clear();
        RunSettings settings;
        settings.seed = 4660;
        settings.frames = kFrames;
        Program program(settings, true, false);
        Host host(backend, false, {&frames});
        const std::clock_t start = std::clock();
        host.run(program);
        cpu += double(std::clock() - start) / CLOCKS_PER_SEC;
    }
    state.counters["bytes_median"] = median(frames.bytes);
    state.counters["bytes_mean"] = mean(frames.bytes);
    state.counters["xterm_cost_mean"] = mean(frames.area);
    state.counters["images_mean"] = mean(frames.images);
    state.counters["cpu_us_per_frame"] = cpu / static_cast<double>(state.iterations()) / kFrames * 1e6;
}
BENCHMARK(BM_PixelRun)->ArgName("kitty")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
