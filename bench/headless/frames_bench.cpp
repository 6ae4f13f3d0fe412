// How fast the program runs with nothing to show: whole headless runs, and
// single frames once the star field is full.
#include <benchmark/benchmark.h>

#include "app/frameloop.h"
#include "app/program.h"
#include "scene/random.h"
#include "scene/state.h"
#include "display/host.h"
#include "pages/setupgraphics.h"
#include "tests/support/testhost.h"

namespace {

using namespace demo3d;

void freshHeadless() {
    display::HostSettings settings;
    settings.backend = "headless";
    testing::resetProgram(settings);
}

// Items are frames: items_per_second is the headless frame rate.
void BM_WholeRun(benchmark::State& state) {
    const long frames = state.range(0);
    for (auto _ : state) {
        freshHeadless();
        display::keyAtPoll(frames);
        benchmark::DoNotOptimize(program(std::uint16_t{4660}));
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_WholeRun)->Arg(400)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_Frame(benchmark::State& state) {
    freshHeadless();
    seedrandom(4660);
    setupgraphics();
    initvars();
    setupobjects();
    for (int i = 0; i < 600; ++i) frame();  // every star started, every slot refilled
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations());
    display::shutdownHost();
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
