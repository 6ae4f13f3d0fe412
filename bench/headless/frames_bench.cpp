// How fast the program runs with nothing to show: whole headless runs, and
// single frames once the star field is full.
#include <benchmark/benchmark.h>

#include "app/program.h"
#include "tests/support/testhost.h"

namespace {

using namespace demo3d;

// Items are frames: items_per_second is the headless frame rate.
void BM_WholeRun(benchmark::State& state) {
    const long frames = state.range(0);
    RunSettings settings;
    settings.seed = 4660;
    settings.frames = frames;
    for (auto _ : state) benchmark::DoNotOptimize(testing::runHeadless(settings).status);
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_WholeRun)->Arg(400)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_Frame(benchmark::State& state) {
    Program p = testing::startedProgram();
    p.random.seedrandom(4660);
    p.setupobjects();
    for (int i = 0; i < 600; ++i) p.frame();  // every star started, every slot refilled
    for (auto _ : state) p.frame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
