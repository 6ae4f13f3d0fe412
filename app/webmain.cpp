// demo3d in a web browser: main reads the page's options and sets the run up,
// then returns; the page drives it from its own loop, one turn at a time
// (demo3dTurn), and asks for the screen and the files it wrote.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/program.h"
#include "display/backend.h"
#include "display/host.h"
#include "outputs/file/memoryfile.h"
#include "outputs/output.h"
#include "outputs/png/png.h"

EM_JS(void, pageFile, (const char* name, const char* bytes, std::size_t size),
      { Module.page.file(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size)); });

namespace {

using namespace demo3d;

// An output file that failed during the run.
constexpr int kStatusOutputFailed = 3;

void say(const std::string& line) { std::fprintf(stderr, "demo3d: %s\n", line.c_str()); }

struct Run {
    Options options;
    std::unique_ptr<display::Backend> backend;
    std::unique_ptr<Program> program;
    std::unique_ptr<display::Host> host;
    bool over = false;
    int status = 0;
};

Run* run = nullptr;

void end(int status) {
    run->host->finish();
    for (const auto& output : run->options.outputs) {
        for (const outputs::Problem& p : output->problems(false)) {
            say(p.what);
            if (p.failure && status == 0) status = kStatusOutputFailed;
        }
    }
    run->status = status;
    run->over = true;
}

}  // namespace

int main(int argc, char** argv) {
    OptionsResult parsed = parseOptions(argc, argv);
    if (parsed.outcome == OptionsResult::Outcome::exitOk) {
        std::fputs(parsed.message.c_str(), stdout);
        return 0;
    }
    if (parsed.outcome == OptionsResult::Outcome::badInput) {
        say(parsed.message);
        return kStatusBadInput;
    }
    auto next = std::make_unique<Run>();
    next->options = std::move(parsed.options);
    Options& o = next->options;
    for (auto& output : o.outputs) {
        std::string why;
        if (!output->prepare(why)) {
            say(why);
            return kStatusBadInput;
        }
    }
    std::string why;
    next->backend = display::openBackend(o.host, 640, o.host.ega ? 350 : 480, why);
    if (!next->backend) {
        say("graphics could not start: " + why);
        return 1;
    }
    next->program = std::make_unique<Program>(o.run, true, o.host.ega);
    std::vector<display::Observer*> observers;
    for (auto& output : o.outputs) observers.push_back(output.get());
    next->host = std::make_unique<display::Host>(*next->backend, o.host.fps, observers);
    delete run;
    run = next.release();
    return 0;
}

// One turn: ends the wait the page has waited, steps the program to its next
// wait and shows the screen. Then the milliseconds until the next turn, or -1:
// when a key comes, or -2: the run is over (demo3dStatus).
extern "C" EMSCRIPTEN_KEEPALIVE double demo3dTurn() {
    if (!run || run->over) return -2;
    display::Host::Next next;
    try {
        next = run->host->turn(*run->program);
    } catch (const display::HostStop& stop) {
        if (!stop.why.empty()) say(stop.why);
        end(stop.status);
        return -2;
    }
    if (next.kind == display::Host::Next::Kind::end) {
        end(run->host->status());
        return -2;
    }
    if (next.kind == display::Host::Next::Kind::key) return -1;
    const display::Time left = next.deadline - run->backend->now();
    return std::max(0.0, std::chrono::duration<double, std::milli>(left).count());
}

extern "C" EMSCRIPTEN_KEEPALIVE int demo3dStatus() { return run ? run->status : 0; }

// What is on the screen: "title", "animation", ... (phaseName), and the last
// animation frame done.
extern "C" EMSCRIPTEN_KEEPALIVE const char* demo3dPhase() {
    return display::phaseName(run ? run->program->phase() : display::Phase::start);
}
extern "C" EMSCRIPTEN_KEEPALIVE double demo3dFrame() {
    if (!run) return 0;
    const display::Stepped& program = *run->program;
    return static_cast<double>(program.frame());
}

// The page's "save the screen" button: the live screen as the palette PNG a
// capture writes, kept as /screen.png until the page takes it. 1 when written.
extern "C" EMSCRIPTEN_KEEPALIVE int demo3dSaveScreen() {
    const display::Framebuffer* screen = run ? run->program->screen() : nullptr;
    std::string why;
    if (!screen) return 0;
    if (!outputs::writePng(*screen, "/screen.png", why)) {
        say(why);
        return 0;
    }
    return 1;
}

// Hands the page every file the program has completed (the recording, a saved
// screen): the page keeps them now.
extern "C" EMSCRIPTEN_KEEPALIVE void demo3dHandFiles() {
    for (const auto& [name, bytes] : outputs::takeMemoryFiles()) pageFile(name.c_str(), bytes.data(), bytes.size());
}
