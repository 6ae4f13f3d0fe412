// How far a whole headless run is from its floor: the double-precision
// math-library calls that no faithful run can avoid (an atan2 and a sincos per
// turned point and per star started), made on the values a real run passes
// them, against the whole run of the same frames. Pairs of the two are timed
// alternately in one process; the medians and the median ratio are reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "bench/floor/mathlog.h"
#include "display/host.h"
#include "tests/support/child.h"
#include "tests/support/tempdir.h"
#include "tests/support/testhost.h"

namespace {

using namespace demo3d;
using floorbench::LoggedCall;
using floorbench::MathCall;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kSeed = 4660;

// The calls of a real run of `frames` frames, logged by the preloaded logger.
// Empty, with `why`, when the run could not be logged.
std::vector<LoggedCall> loggedCalls(long frames, std::string& why) {
    testing::TempDir dir("floor");
    const std::string log = dir.file("calls.bin");
    testing::ChildSetup setup;
    setup.env = {std::string("LD_PRELOAD=") + DEMO3D_MATHLOG_LIBRARY,
                 std::string(floorbench::kLogVariable) + "=" + log};
    const testing::ProgramOutput run = testing::runProgram(
        {"--backend", "headless", "--seed", std::to_string(kSeed), "--frames", std::to_string(frames)}, setup,
        std::chrono::minutes(5));
    if (run.status != 0) {
        why = "the logged run failed: " + run.err;
        return {};
    }
    std::ifstream in(log, std::ios::binary | std::ios::ate);
    const auto bytes = static_cast<std::size_t>(in.tellg());
    std::vector<LoggedCall> calls(bytes / sizeof(LoggedCall));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(calls.data()), static_cast<std::streamsize>(calls.size() * sizeof(LoggedCall)));
    if (!in || calls.empty()) why = "no calls were logged";
    return calls;
}

// The same calls again, each result used.
double replay(const std::vector<LoggedCall>& calls) {
    double sum = 0;
    for (const LoggedCall& c : calls) {
        switch (c.call) {
            case MathCall::atan2:
                sum += std::atan2(c.a, c.b);
                break;
            case MathCall::sincos: {
                double s, co;
                ::sincos(c.a, &s, &co);
                sum += s + co;
                break;
            }
            case MathCall::sin:
                sum += std::sin(c.a);
                break;
            case MathCall::cos:
                sum += std::cos(c.a);
                break;
            case MathCall::sqrt:
                sum += std::sqrt(c.a);
                break;
        }
    }
    return sum;
}

void wholeRun(long frames) {
    RunSettings settings;
    settings.seed = kSeed;
    settings.frames = frames;
    benchmark::DoNotOptimize(testing::runHeadless(settings).status);
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Manual time is the whole run's; the counters are medians over the pairs.
void BM_RunOverFloor(benchmark::State& state) {
    const long frames = state.range(0);
    std::string why;
    const std::vector<LoggedCall> calls = loggedCalls(frames, why);
    if (calls.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::array<double, floorbench::kMathCalls> counts{};
    for (const LoggedCall& c : calls) counts[static_cast<std::size_t>(c.call)] += 1;

    std::vector<double> floors, runs, ratios;
    bool floorFirst = true;
    for (auto _ : state) {
        double floor = 0, run = 0;
        for (int half = 0; half < 2; ++half) {
            const auto t = Clock::now();
            if ((half == 0) == floorFirst) {
                benchmark::DoNotOptimize(replay(calls));
                floor = seconds(Clock::now() - t);
            } else {
                wholeRun(frames);
                run = seconds(Clock::now() - t);
            }
        }
        floorFirst = !floorFirst;
        floors.push_back(floor);
        runs.push_back(run);
        ratios.push_back(run / floor);
        state.SetIterationTime(run);
    }

    state.counters["floor_ms"] = median(floors) * 1000;
    state.counters["run_ms"] = median(runs) * 1000;
    state.counters["run_over_floor"] = median(ratios);
    state.counters["floor_us_per_frame"] = median(floors) * 1e6 / static_cast<double>(frames);
    state.counters["run_us_per_frame"] = median(runs) * 1e6 / static_cast<double>(frames);
    for (int i = 0; i < floorbench::kMathCalls; ++i) {
        if (counts[i] > 0) state.counters[floorbench::kMathCallNames[i]] = counts[i];
    }
}
BENCHMARK(BM_RunOverFloor)->Arg(2000)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
