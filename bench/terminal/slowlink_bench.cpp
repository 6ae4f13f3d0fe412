// The program on a 9600-baud line (960 bytes a second, as a pseudo-terminal
// read at that rate that answers like a terminal): how long after the key that
// stops the animation the closing page starts to come and when it is all
// there (the time of a run is the second figure). And on a terminal that
// stops reading mid-animation: how long SIGTERM takes to end the run. And
// over a far link, whose answers come back late: how long the title page
// takes to be whole. The environment's DEMO3D_PROGRAM names another build to
// measure (an older one).
#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/slowterminal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using demo3d::testing::SlowTerminal;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The closing page's frame, which nothing else draws.
bool pageStarted(const demo3d::testing::ScreenModel& s) { return s.anyIn(U'\u2550', U'\u256C'); }
bool pageComplete(const demo3d::testing::ScreenModel& s) {
    return s.shows("MARKETING ANNOUNCEMENT") && s.shows("Marrowby, OH 45099") && !s.anyIn(U'\u2801', U'\u28FF');
}

void BM_KeyAt9600(benchmark::State& state) {
    const char* program = std::getenv("DEMO3D_PROGRAM");
    SlowTerminal::Setup setup;
    setup.cols = static_cast<int>(state.range(0));
    setup.rows = static_cast<int>(state.range(1));
    setup.bytesPerSecond = 960;
    setup.program = program ? program : "";
    const long animate = state.range(2);
    for (auto _ : state) {
        SlowTerminal t({"--backend", "terminal", "--seed", "4660"}, setup);
        if (!t.runUntilShown("Press any key to begin", 60s)) {
            state.SkipWithError("no title page");
            return;
        }
        t.type("a");
        t.run(std::chrono::seconds(animate));
        const std::size_t before = t.taken().size();
        const auto key = Clock::now();
        t.type("b");
        if (!t.run(120s, [&] { return pageStarted(t.screen()); })) {
            state.SkipWithError("no closing page");
            return;
        }
        const auto started = Clock::now();
        const std::size_t atStart = t.taken().size();
        t.run(120s, [&] { return pageComplete(t.screen()); });
        const auto complete = Clock::now();
        const std::size_t atEnd = t.taken().size();
        t.type("c");
        t.waitExit(60s);
        state.SetIterationTime(seconds(complete - key));
        state.counters["key_to_page_s"] = seconds(started - key);
        state.counters["key_to_whole_page_s"] = seconds(complete - key);
        state.counters["bytes_before_page"] = static_cast<double>(atStart - before);
        state.counters["page_bytes"] = static_cast<double>(atEnd - atStart);
        state.counters["page_bytes_time_s"] = static_cast<double>(atEnd - atStart) / 960.0;
    }
}

// The title page as the program draws it on a terminal that answers at once.
std::string titleAsDrawn(const SlowTerminal::Setup& near) {
    SlowTerminal t({"--backend", "terminal", "--seed", "4660"}, near);
    t.runUntilShown("Press any key to begin", 60s);
    t.run(2s);
    return t.screen().text();
}

void BM_TitleOverFarLink(benchmark::State& state) {
    const char* program = std::getenv("DEMO3D_PROGRAM");
    SlowTerminal::Setup setup;
    setup.cols = static_cast<int>(state.range(0));
    setup.rows = static_cast<int>(state.range(1));
    setup.program = program ? program : "";
    const std::string whole = titleAsDrawn(setup);
    setup.answerDelay = std::chrono::milliseconds(state.range(2));
    for (auto _ : state) {
        const auto start = Clock::now();
        SlowTerminal t({"--backend", "terminal", "--seed", "4660"}, setup);
        const bool drawn = t.run(120s, [&] { return t.screen().text() == whole; });
        const auto end = Clock::now();
        if (!drawn) {
            state.SkipWithError("the title page never came whole");
            return;
        }
        state.SetIterationTime(seconds(end - start));
        state.counters["title_whole_s"] = seconds(end - start);
        state.counters["bytes"] = static_cast<double>(t.taken().size());
        t.type("a");
        t.run(500ms);
        t.type("b");
        t.run(500ms);
        t.type("c");
        t.waitExit(30s);
    }
}

void BM_StopWhileFrozen(benchmark::State& state) {
    const char* program = std::getenv("DEMO3D_PROGRAM");
    SlowTerminal::Setup setup;
    setup.answers = state.range(0) != 0;
    setup.program = program ? program : "";
    for (auto _ : state) {
        SlowTerminal t({"--backend", "terminal", "--seed", "4660"}, setup);
        if (!t.runUntilShown("Press any key to begin", 60s)) {
            state.SkipWithError("no title page");
            return;
        }
        t.type("a");
        t.run(1s);
        t.pause(true);
        t.run(4s);
        const auto signalled = Clock::now();
        t.signal(SIGTERM);
        const bool ended = t.run(10s, [&] { return t.status().has_value(); });
        state.SetIterationTime(seconds(Clock::now() - signalled));
        state.counters["ended"] = ended;
        state.counters["stop_s"] = ended ? seconds(Clock::now() - signalled) : -1;
    }
}

// Whether the terminal answers device attributes requests.
BENCHMARK(BM_StopWhileFrozen)->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// cols, rows, milliseconds the answers take to come back.
BENCHMARK(BM_TitleOverFarLink)
    ->Args({80, 24, 300})
    ->Args({160, 50, 300})
    ->Args({80, 24, 600})
    ->Args({160, 50, 600})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// cols, rows, seconds of animation before the key.
BENCHMARK(BM_KeyAt9600)
    ->Args({80, 24, 8})
    ->Args({160, 50, 8})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
