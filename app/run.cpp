#include "app/run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "outputs/output.h"
#include "process/signals.h"
#include "process/status.h"
#ifdef _WIN32
#include "app/commandline_windows.h"
#endif

namespace demo3d {

namespace {

// Text for stdout or stderr; on Windows through the console's own calls, so
// that names show as typed.
bool print(std::FILE* stream, const std::string& text) {
#ifdef _WIN32
    return writeText(stream, text);
#else
    return std::fputs(text.c_str(), stream) >= 0;
#endif
}

// Makes nothing where it needs no conversion: it also says that memory ran out.
void say(const std::string& line) {
#ifdef _WIN32
    try {
        writeText(stderr, "demo3d: " + line + "\n");
        return;
    } catch (const std::bad_alloc&) {
    }
#endif
    std::fprintf(stderr, "demo3d: %s\n", line.c_str());
}

// What no part of the run foresaw: it stops, and says what it was. Memory
// running out is said plainly, with a status of its own.
display::Ending unforeseen(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return {kStatusOutOfMemory, false, "out of memory"};
    return {1, true, std::string("stopped: ") + e.what()};
}

// Memory kept back for when it runs out: given up at the first failure, so
// that the exception, the unwinding and the messages that follow still fit.
char* reserve = nullptr;
bool reserveKept = false;

void outOfMemory() {
    if (reserve) {
        std::free(reserve);
        reserve = nullptr;
    } else if (!reserveKept) {
        // Too little even for the reserve, so too little for an exception:
        // nothing is open yet, and this is the one thing left to say.
        std::fputs("demo3d: out of memory\n", stderr);
        std::_Exit(kStatusOutOfMemory);
    }
    throw std::bad_alloc();
}

}  // namespace

std::unique_ptr<Run> Run::start(int argc, const char* const* argv, int& status) {
    OptionsResult parsed = parseOptions(argc, argv);
    if (parsed.outcome == OptionsResult::Outcome::exitOk) {
        // Help that did not reach its reader (a full disk, a closed output) is
        // an error, as it is for the system's own tools.
        status = kStatusOk;
        if (!print(stdout, parsed.message) || std::fflush(stdout) != 0) {
            say(std::string("write error: ") + std::strerror(errno));
            status = kStatusWriteFailed;
        }
        return nullptr;
    }
    if (parsed.outcome == OptionsResult::Outcome::badInput) {
        say(parsed.message);
        status = kStatusBadInput;
        return nullptr;
    }
    std::unique_ptr<Run> run(new Run);
    run->options_ = std::move(parsed.options);
    Options& o = run->options_;
    for (auto& output : o.outputs) {
        std::string why;
        if (!output->prepare(why)) {
            say(why);
            status = kStatusBadInput;
            return nullptr;
        }
    }

    std::string why;
    run->backend_ = display::openBackend(o.host, 640, o.host.ega ? 350 : 480, why);
    run->program_ = std::make_unique<Program>(o.run, run->backend_ != nullptr, o.host.ega);
    if (!run->backend_) {
        // Stopped while a backend started (a display server that does not
        // answer): nothing was shown, and the process ends as the signal has it.
        if (const int sig = process::stopSignal()) {
            o.outputs.clear();
            process::dieOf(sig);
        }
        // The program says so itself; nothing was shown, so no output is owed.
        run->program_->step();
        say("graphics could not start: " + why);
        status = kStatusNoGraphics;
        return nullptr;
    }
    std::vector<display::Observer*> observers;
    for (auto& output : o.outputs) observers.push_back(output.get());
    run->host_ = std::make_unique<display::Host>(*run->backend_, o.host.fps, observers);
    status = kStatusOk;
    return run;
}

int Run::toEnd() {
    display::Ending ending;
    try {
        ending = host_->run(*program_);
    } catch (const std::exception& e) {
        ending = unforeseen(e);
    }
    end(ending);
    return status_;
}

display::Host::Next Run::turn() {
    display::Host::Next next;
    try {
        next = host_->turn(*program_);
    } catch (const display::HostStop& stop) {
        end({stop.status, true, stop.why});
        return {};
    } catch (const std::exception& e) {
        end(unforeseen(e));
        return {};
    }
    if (next.kind == display::Host::Next::Kind::end) end({host_->status(), false, ""});
    return next;
}

void Run::end(display::Ending ending) {
    // Out of memory, nothing more can be made: the outputs are left unfinished
    // (none is put in place half made, and each says so), the host given back.
    if (ending.status == kStatusOutOfMemory) {
        backend_->close();
    } else {
        host_->finish();
    }
    if (!ending.why.empty()) say(ending.why);
    int status = ending.status;
    // A signal that came after the last wait: the run is whole, but it was asked to end.
    if (status == kStatusOk && process::stopSignal() != 0) status = 128 + process::stopSignal();
    for (const auto& output : options_.outputs) {
        for (const outputs::Problem& p : output->problems(ending.cutShort)) {
            say(p.what);
            if (p.failure && status == kStatusOk) status = kStatusOutputFailed;
        }
    }
    status_ = status;
    over_ = true;
    // Ended by a signal: everything is finished and said, and the parent is
    // told the truth of how it ended.
    if (const int sig = process::stopSignal()) process::dieOf(sig);
}

int runProgram(int argc, const char* const* argv) try {
    // From the start, so that a signal never finds an output half made.
    process::installStopSignals();
    reserve = static_cast<char*>(std::malloc(256 * 1024));
    reserveKept = reserve != nullptr;
    std::set_new_handler(outOfMemory);
    int status = kStatusOk;
    std::unique_ptr<Run> run = Run::start(argc, argv, status);
    return run ? run->toEnd() : status;
} catch (const std::bad_alloc&) {
    say("out of memory");
    return kStatusOutOfMemory;
}

}  // namespace demo3d
