// demo3d: reads the command line, sets up the host and its outputs, runs the
// program, and turns every way it can end into one message and exit status.
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/program.h"
#include "screens/display/backend.h"
#include "screens/display/capture/capture.h"
#include "screens/display/capture/gif/recorder.h"
#include "screens/display/capture/outfile.h"
#include "screens/display/host.h"
#include "screens/display/signals.h"
#include "screens/startup.h"

namespace {

// An output file that failed during the run.
constexpr int kStatusOutputFailed = 3;

void say(const std::string& line) { std::fprintf(stderr, "demo3d: %s\n", line.c_str()); }

std::vector<demo3d::display::CapturePoint> capturePoints(const demo3d::Options& o) {
    using demo3d::CaptureRequest;
    using demo3d::display::Wait;
    std::vector<demo3d::display::CapturePoint> points;
    for (const CaptureRequest& c : o.captures) {
        switch (c.when) {
            case CaptureRequest::When::title:
                points.push_back({Wait::key, 1, c.path, "title"});
                break;
            case CaptureRequest::When::final:
                points.push_back({Wait::key, 3, c.path, "final"});
                break;
            case CaptureRequest::When::frame:
                points.push_back({Wait::delay, c.frame, c.path, std::to_string(c.frame)});
                break;
        }
    }
    return points;
}

// Pages wait for a key; headless answers at once, so its pages are held instead.
demo3d::display::Time pageHold(const demo3d::Options& o) {
    if (o.host.kind != demo3d::display::BackendKind::headless) return demo3d::display::Time{0};
    return std::chrono::duration_cast<demo3d::display::Time>(std::chrono::duration<double>(o.pageHold));
}

}  // namespace

int main(int argc, char** argv) {
    using namespace demo3d;
    const OptionsResult parsed = parseOptions(argc, argv);
    if (parsed.outcome == OptionsResult::Outcome::exitOk) {
        std::fputs(parsed.message.c_str(), stdout);
        return 0;
    }
    if (parsed.outcome == OptionsResult::Outcome::badInput) {
        say(parsed.message);
        return kStatusBadInput;
    }
    const Options& o = parsed.options;
    for (const CaptureRequest& c : o.captures) {
        std::string why;
        if (!display::checkWritable(c.path, why)) {
            say("cannot write capture: " + why);
            return kStatusBadInput;
        }
    }
    std::optional<display::GifRecorder> recorder;
    if (!o.record.empty()) {
        std::string why;
        recorder.emplace(o.record, pageHold(o));
        if (!recorder->open(why)) {
            say("cannot record: " + why);
            return kStatusBadInput;
        }
    }

    display::configureHost(o.host);
    display::keyAtPoll(o.frames);
    display::CaptureObserver captures(capturePoints(o));
    display::addObserver(&captures);
    if (recorder) display::addObserver(&*recorder);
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

    std::vector<std::string> failures = captures.failures();
    if (recorder) {
        for (std::string& line : recorder->problems()) failures.push_back(std::move(line));
    }
    for (const std::string& line : failures) {
        say(line);
        if (status == 0) status = kStatusOutputFailed;
    }
    // A run the user ended early owes no captures of what it never reached.
    for (const std::string& line : captures.missing()) {
        say(line);
        if (status == 0 && !cutShort) status = kStatusOutputFailed;
    }
    return status;
}
