#include "app/run.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "outputs/output.h"
#include "process/signals.h"
#include "process/status.h"

namespace demo3d {

namespace {

void say(const std::string& line) { std::fprintf(stderr, "demo3d: %s\n", line.c_str()); }

// What no part of the run foresaw: it stops, and says what it was.
display::Ending unforeseen(const std::exception& e) { return {1, true, std::string("stopped: ") + e.what()}; }

}  // namespace

std::unique_ptr<Run> Run::start(int argc, const char* const* argv, int& status) {
    OptionsResult parsed = parseOptions(argc, argv);
    if (parsed.outcome == OptionsResult::Outcome::exitOk) {
        std::fputs(parsed.message.c_str(), stdout);
        status = kStatusOk;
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
    host_->finish();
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

int runProgram(int argc, const char* const* argv) {
    // From the start, so that a signal never finds an output half made.
    process::installStopSignals();
    int status = kStatusOk;
    std::unique_ptr<Run> run = Run::start(argc, argv, status);
    return run ? run->toEnd() : status;
}

}  // namespace demo3d
