// The window's frame period over a whole run, and what presenting costs in CPU
// at scale 1 and 2 for each renderer. Runs on DISPLAY, or starts its own Xvfb.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/program.h"
#include "display/backends/window/settings.h"
#include "display/backends/window/window.h"
#include "display/framebuffer.h"
#include "display/host.h"
#include "scene/state.h"
#include "tests/support/testhost.h"
#include "tests/support/xsession.h"

namespace {

using namespace demo3d;
using display::Time;

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// A display for the whole benchmark run.
bool haveDisplay() {
    static std::unique_ptr<windowtest::Xvfb> own;
    const char* d = std::getenv("DISPLAY");
    if (d && *d) return true;
    if (!own) own = std::make_unique<windowtest::Xvfb>();
    if (!own->up()) return false;
    setenv("DISPLAY", own->display().c_str(), 1);
    return true;
}

// Renderer under test through SDL's own variable, as a user would choose it.
const char* const kDrivers[] = {"", "opengl", "opengles2"};

void chooseDriver(int i) {
    if (*kDrivers[i])
        setenv("SDL_RENDER_DRIVER", kDrivers[i], 1);
    else
        unsetenv("SDL_RENDER_DRIVER");
}

// The window, with key waits answered at once so the run needs nobody at the keyboard.
class Unattended : public display::Backend {
public:
    explicit Unattended(std::unique_ptr<display::Backend> w) : w_(std::move(w)) {}
    void present(const display::Framebuffer& s, display::Phase phase) override {
        const double c0 = cpuSeconds();
        w_->present(s, phase);
        presentCpu += cpuSeconds() - c0;
        ++presents;
    }
    void wait(Time deadline, bool untilKey, display::KeyQueue& keys) override {
        if (untilKey) {
            keys.push(' ');
            return;
        }
        w_->wait(deadline, false, keys);
    }
    void poll(display::KeyQueue& keys) override { w_->poll(keys); }
    Time now() override { return w_->now(); }
    void close() override { w_->close(); }

    double presentCpu = 0;
    long presents = 0;

private:
    std::unique_ptr<display::Backend> w_;
};

// When each frame's delay begins, and the CPU used by then.
class FrameTimes : public display::Observer {
public:
    void shown(const display::Framebuffer&, display::Phase phase, long, Time now) override {
        if (phase != display::Phase::animation) return;
        starts.push_back(now);
        cpu.push_back(cpuSeconds());
    }
    std::vector<Time> starts;
    std::vector<double> cpu;
};

// One whole run of 400 frames. period_* are the frame period in ms,
// present_cpu_ms the CPU per present, cpu_pct the whole process's share of
// one core while animating.
void BM_FramePeriod(benchmark::State& state) {
    if (!haveDisplay()) return state.SkipWithError("no display and no Xvfb");
    chooseDriver(static_cast<int>(state.range(1)));
    constexpr long kFrames = 400;
    for (auto _ : state) {
        display::HostSettings settings;
        settings.backend = "window";
        display::WindowOptions own;
        own.settings.scale = static_cast<int>(state.range(0));
        std::string why;
        auto window = display::windowBackend.open(settings, &own, 640, 480, why);
        if (!window) return state.SkipWithError(why.c_str());
        Unattended backend(std::move(window));
        FrameTimes times;
        RunSettings run;
        run.seed = 4660;
        run.frames = kFrames;
        Program program(run, true, false);
        display::Host host(backend, false, {&times});
        benchmark::DoNotOptimize(host.run(program).status);
        const double presentCpu = backend.presentCpu, presents = static_cast<double>(backend.presents);

        std::vector<double> periods;
        for (std::size_t i = 1; i < times.starts.size(); ++i)
            periods.push_back(std::chrono::duration<double, std::milli>(times.starts[i] - times.starts[i - 1]).count());
        std::sort(periods.begin(), periods.end());
        if (periods.empty()) return state.SkipWithError("no frames");
        const double wall = std::chrono::duration<double>(times.starts.back() - times.starts.front()).count();
        state.counters["period_median_ms"] = periods[periods.size() / 2];
        state.counters["period_p99_ms"] = periods[std::min(periods.size() - 1, periods.size() * 99 / 100)];
        state.counters["period_max_ms"] = periods.back();
        state.counters["present_cpu_ms"] = 1000 * presentCpu / presents;
        state.counters["cpu_pct"] = 100 * (times.cpu.back() - times.cpu.front()) / wall;
    }
}
BENCHMARK(BM_FramePeriod)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"scale", "driver"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Presenting alone, each present a changed screen: a few lines and stars as
// in a frame (changed=0) or every pixel (changed=1). CPU time is the process's.
void BM_Present(benchmark::State& state) {
    if (!haveDisplay()) return state.SkipWithError("no display and no Xvfb");
    chooseDriver(static_cast<int>(state.range(1)));
    display::HostSettings settings;
    settings.backend = "window";
    display::WindowOptions own;
    own.settings.scale = static_cast<int>(state.range(0));
    std::string why;
    auto window = display::windowBackend.open(settings, &own, 640, 480, why);
    if (!window) return state.SkipWithError(why.c_str());
    const bool everything = state.range(2) != 0;
    display::Framebuffer screens[2] = {{640, 480}, {640, 480}};
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < 12; ++i)
            display::drawLine(screens[s], 40 * i + s * 7, 20, 600 - 30 * i, 460 - s * 5,
                              static_cast<std::uint8_t>(9 + s));
        for (int i = 0; i < 200; ++i) screens[s].set((i * 97 + s * 13) % 640, (i * 61 + s * 3) % 480, 15);
        if (everything)
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) screens[s].set(x, y, static_cast<std::uint8_t>((x + y + s) & 15));
    }
    display::KeyQueue keys;
    long n = 0;
    for (auto _ : state) {
        window->present(screens[n++ & 1], display::Phase::animation);
        window->poll(keys);
    }
    window->close();
}
BENCHMARK(BM_Present)
    ->ArgsProduct({{1, 2}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"scale", "driver", "all"})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
