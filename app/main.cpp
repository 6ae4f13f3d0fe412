// demo3d: reads the command line, sets up the host and its outputs, runs the
// program, and turns every way it can end into one message and exit status.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "app/options.h"
#include "app/program.h"
#include "display/backend.h"
#include "display/host.h"
#include "display/signals.h"
#include "outputs/output.h"
#include "pages/setupgraphics.h"
#ifdef _WIN32
#include "app/commandline_windows.h"
#endif

namespace {

// An output file that failed during the run.
constexpr int kStatusOutputFailed = 3;

#ifdef _WIN32
using demo3d::writeText;
#else
void writeText(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }
#endif

void say(const std::string& line) { writeText(stderr, "demo3d: " + line + "\n"); }

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The system's display libraries keep some memory to the end by design; a
// sanitizer build should report only leaks of its own.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11.so\n"
           "leak:libxcb\n"
           "leak:libSDL2\n"
           "leak:libdbus\n";
}
// Quiet about them, too: a clean run says nothing.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

int main(int argc, char** argv) {
    using namespace demo3d;
#if defined(_WIN32) && !defined(main)
    // demo3d.exe (demo3d.scr calls this main under another name with words of
    // its own): a console of its own let go, the words as typed, in UTF-8, as
    // argv has them in the ANSI code page.
    freeOwnConsole();
    CommandLine typed;
    argc = typed.argc();
    argv = typed.argv();
#endif
    // From the start, so that a signal never finds an output half made.
    display::installStopSignals();
    OptionsResult parsed = parseOptions(argc, argv);
    if (parsed.outcome == OptionsResult::Outcome::exitOk) {
        writeText(stdout, parsed.message);
        return 0;
    }
    if (parsed.outcome == OptionsResult::Outcome::badInput) {
        say(parsed.message);
        return kStatusBadInput;
    }
    Options& o = parsed.options;
    for (auto& output : o.outputs) {
        std::string why;
        if (!output->prepare(why)) {
            say(why);
            return kStatusBadInput;
        }
    }

    std::string why;
    std::unique_ptr<display::Backend> backend = display::openBackend(o.host, 640, o.host.ega ? 350 : 480, why);
    Program program(o.run, backend != nullptr, o.host.ega);
    if (!backend) {
        // Stopped while a backend started (a display server that does not
        // answer): nothing was shown, and the process ends as the signal has it.
        if (const int sig = display::stopSignal()) {
            o.outputs.clear();
            display::dieOf(sig);
        }
        // The program says so itself; nothing was shown, so no output is owed.
        program.step();
        say("graphics could not start: " + why);
        return kStatusNoGraphics;
    }
    std::vector<display::Observer*> observers;
    for (auto& output : o.outputs) observers.push_back(output.get());
    display::Host host(*backend, o.host.fps, observers);

    display::Ending ending;
    try {
        ending = host.run(program);
    } catch (const std::exception& e) {
        host.finish();
        ending = {1, true, std::string("stopped: ") + e.what()};
    }
    if (!ending.why.empty()) say(ending.why);
    int status = ending.status;
    // A signal that came after the last wait: the run is whole, but it was asked to end.
    if (status == 0 && display::stopSignal() != 0) status = 128 + display::stopSignal();

    for (const auto& output : o.outputs) {
        for (const display::Problem& p : output->problems(ending.cutShort)) {
            say(p.what);
            if (p.failure && status == 0) status = kStatusOutputFailed;
        }
    }
    // Ended by a signal: everything is finished and said, and the parent is
    // told the truth of how it ended.
    if (const int sig = display::stopSignal()) display::dieOf(sig);
    return status;
}
