// demo3d: reads the command line, sets up the host and its outputs, runs the
// program, and turns every way it can end into one message and exit status.
#include <cstdio>
#include <exception>
#include <string>

#include "app/options.h"
#include "app/program.h"
#include "screens/display/backend.h"
#include "screens/display/host.h"
#include "screens/display/output.h"
#include "screens/display/signals.h"
#include "screens/startup.h"

namespace {

// An output file that failed during the run.
constexpr int kStatusOutputFailed = 3;

void say(const std::string& line) { std::fprintf(stderr, "demo3d: %s\n", line.c_str()); }

}  // namespace

int main(int argc, char** argv) {
    using namespace demo3d;
    OptionsResult parsed = parseOptions(argc, argv);
    if (parsed.outcome == OptionsResult::Outcome::exitOk) {
        std::fputs(parsed.message.c_str(), stdout);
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

    display::configureHost(o.host);
    display::keyAtPoll(o.frames);
    for (auto& output : o.outputs) display::addObserver(output.get());
    display::installStopSignals();

    int status = 0;
    bool cutShort = false;
    try {
        status = program(o.seed);
    } catch (const ProgramEnd& end) {
        // Nothing was shown: no capture or recording is owed.
        if (end.status == kStatusNoGraphics) say("graphics could not start: " + display::startupFailure());
        display::shutdownHost();
        return end.status;
    } catch (const display::HostStop& stop) {
        status = stop.status;
        cutShort = true;
        if (!stop.why.empty()) say(stop.why);
    } catch (const std::exception& e) {
        display::shutdownHost();
        say(std::string("stopped: ") + e.what());
        status = 1;
    }
    display::shutdownHost();

    for (const auto& output : o.outputs) {
        for (const display::Problem& p : output->problems(cutShort)) {
            say(p.what);
            if (p.failure && status == 0) status = kStatusOutputFailed;
        }
    }
    return status;
}
