// The recording observer: turns the screens a run shows into timed GIF frames.
#include "outputs/gif/recorder.h"

#include "process/quote.h"

namespace demo3d::outputs {

GifRecorder::GifRecorder(std::string path, display::Time pageHold) : path_(std::move(path)), pageHold_(pageHold) {}

bool GifRecorder::prepare(std::string& why) {
    if (file_.open(path_, why)) return true;
    why = "cannot record: " + why;
    return false;
}

namespace {

std::unique_ptr<Output> makeRecorder(const std::vector<std::string>& values, const RunPlan& plan, std::string& why) {
    // The last value given is the one used; the list must not be empty.
    const std::string& path = values.back();
    if (path.empty()) {
        why = "--record: empty file name";
        return nullptr;
    }
    return std::make_unique<GifRecorder>(path, plan.pageHold);
}

}  // namespace

const OutputType gifOutput = {
    "--record", "FILE.gif", "Record the whole run as an animated GIF", false, makeRecorder,
};

void GifRecorder::shown(const display::Framebuffer& screen, display::Phase phase, long /*frame*/, display::Time now) {
    if (finished_ || !error_.empty()) return;
    const display::Time at = now + held_;
    if (!encoder_) {
        origin_ = at;
        encoder_ = std::make_unique<GifEncoder>(
            screen.width(), screen.height(),
            [this](const std::uint8_t* data, std::size_t size) { return file_.write(data, size); });
        if (!encoder_->ok()) return stop(encoder_->error());
    } else {
        if (screen.width() != encoder_->width() || screen.height() != encoder_->height()) {
            return stop("the screen changed size during the run");
        }
        writePending(at);
        if (!error_.empty()) return;
    }
    pending_ = screen.pixels();
    if (display::isPage(phase)) held_ += pageHold_;
}

void GifRecorder::writePending(display::Time end) {
    std::int64_t delay = delays_.next(end - origin_);
    // Longer than one GIF frame can say: the same screen again for the rest.
    while (delay > 0) {
        const int part = splitDelay(delay);
        if (!encoder_->addFrame(pending_.data(), part)) return stop(encoder_->error());
        delay -= part;
    }
}

void GifRecorder::finish(display::Time now) {
    if (finished_) return;
    finished_ = true;
    if (!error_.empty()) return;
    if (!encoder_) {
        file_.abandon();
        error_ = process::quote(path_) + ": not written, the run ended before anything was shown";
        return;
    }
    writePending(now + held_);
    if (!error_.empty()) return;
    if (!encoder_->finish()) return stop(encoder_->error());
    std::string why;
    if (!file_.commit(why)) stop(why);
    pending_ = {};
}

void GifRecorder::stop(const std::string& why) {
    // The file's own reason (a full disk, say) says more than the encoder's.
    error_ = file_.error().empty() ? why : file_.error();
    if (error_.rfind(process::quote(path_), 0) != 0) error_ = process::quote(path_) + ": " + error_;
    file_.abandon();
    pending_ = {};
}

std::vector<Problem> GifRecorder::problems(bool /*cutShort*/) const {
    if (!error_.empty()) return {{"recording failed: " + error_}};
    // Also one whose end was cut off inside (memory ran out as it was finished).
    if (!finished_ || !file_.committed())
        return {{"recording failed: " + process::quote(path_) + ": not finished, the run never ended"}};
    return {};
}

}  // namespace demo3d::outputs
