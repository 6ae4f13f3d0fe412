/*
 * Turns the values of --capture into points, one a value, and writes a PNG when the run shows a
 * screen that matches one. makeCaptures checks the text before a file is touched, prepare() then
 * tries each path, and shown() does the writing. The point, its done mark and its kept file share
 * one index across three vectors. A failed write is kept as text until problems() reports it after
 * the run.
 */
#include "outputs/png/capture.h"

#include "outputs/file/outputfile.h"
#include "outputs/png/png.h"
#include "process/numbers.h"
#include "process/quote.h"

namespace demo3d::outputs {

namespace {

constexpr long kMostFrames = 1000000000;

std::unique_ptr<Output> makeCaptures(const std::vector<std::string>& values, const RunPlan& plan, std::string& why) {
    std::vector<CapturePoint> points;
    for (const std::string& c : values) {
        // The first '=' splits the value, so a path may hold more of them: "12=a=b.png" is frame
        // 12 into "a=b.png".
        const auto eq = c.find('=');
        if (eq == std::string::npos || eq + 1 == c.size()) {
            why = "--capture needs WHEN=FILE, not " + process::quoted(c);
            return nullptr;
        }
        const std::string when = c.substr(0, eq);
        const std::string path = c.substr(eq + 1);
        if ((when == "title" || when == "final") && !plan.pages) {
            why = "--capture " + when + ": there is no " + (when == "title" ? "title" : "closing") +
                  " page in this run (--no-pages, --screensaver or a given window)";
            return nullptr;
        }
        if (when == "title") {
            points.push_back({display::Phase::title, 0, path, when});
        } else if (when == "final") {
            points.push_back({display::Phase::closing, 0, path, when});
        } else {
            long k = 0;
            // With no set end the limit is kMostFrames; with plan.frames at 100, "101" is refused
            // here, not left waiting for a frame that never comes.
            const long last = plan.frames > 0 ? plan.frames : kMostFrames;
            if (!process::parseWhole(when, k) || k < 1 || k > last) {
                why = "--capture WHEN must be title, final or a frame from 1 to " + std::to_string(last) + ", not " +
                      process::quoted(when);
                return nullptr;
            }
            // The label comes from the parsed number, so "007" is reported as frame 7.
            points.push_back({display::Phase::animation, k, path, std::to_string(k)});
        }
    }
    return std::make_unique<Captures>(std::move(points));
}

}  // namespace

const OutputType captureOutput = {
    "--capture", "WHEN=FILE", "Write the screen to a PNG: WHEN is title, final or a frame number", true, makeCaptures,
};

bool Captures::prepare(std::string& why) {
    for (std::size_t i = 0; i < points_.size(); ++i) {
        auto file = makeOutputFile();
        if (!file->open(points_[i].path, why)) {
            why = "cannot write capture: " + why;
            return false;
        }
        if (file->direct()) {
            kept_[i] = std::move(file);
        } else {
            // The trial opening is given up here; kept_[i] stays null, which tells shown() to open
            // the path again.
            file->abandon();
        }
    }
    return true;
}

std::vector<std::string> Captures::targets() const {
    std::vector<std::string> paths;
    for (const CapturePoint& p : points_) paths.push_back(p.path);
    return paths;
}

void Captures::shown(const display::Framebuffer& screen, display::Phase phase, long frame, display::Time /*now*/) {
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const CapturePoint& p = points_[i];
        // A page matches by phase alone, as its frame of 0 is a filler.
        if (done_[i] || p.phase != phase || (phase == display::Phase::animation && p.frame != frame)) continue;
        // Marked before the write, so a failed capture is not tried again and problems() does not
        // also call it not taken.
        done_[i] = true;
        std::string why;
        const bool ok = kept_[i] ? writePng(screen, *kept_[i], p.path, why) : writePng(screen, p.path, why);
        kept_[i].reset();
        if (!ok) errors_.push_back("capture " + p.label + " failed: " + why);
    }
}

bool Captures::spent() const {
    // Without an error this stays false, even when all the captures are done.
    if (errors_.empty()) return false;
    for (bool done : done_)
        if (!done) return false;
    return true;
}

std::vector<Problem> Captures::problems(bool cutShort) const {
    std::vector<Problem> lines;
    for (const std::string& e : errors_) lines.push_back({e, true});
    for (std::size_t i = 0; i < points_.size(); ++i) {
        if (!done_[i])
            lines.push_back({"capture " + points_[i].label + " not taken: the run ended before it", !cutShort});
    }
    return lines;
}

}  // namespace demo3d::outputs
