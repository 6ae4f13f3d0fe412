// Records a run as an animated GIF: every screen the run shows, for as long
// as it is shown, streamed to the file as the run goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "outputs/gif/delays.h"
#include "outputs/gif/encoder.h"
#include "outputs/gif/recordfile.h"
#include "outputs/output.h"

namespace demo3d::outputs {

class GifRecorder : public Output {
public:
    // `pageHold` is added to every page: on a virtual clock a page takes no
    // time, and it should still be seen. Zero on a real clock.
    GifRecorder(std::string path, display::Time pageHold);

    // Before the run: makes the file (or its temporary). False with `why`.
    bool prepare(std::string& why) override;
    std::vector<std::string> targets() const override { return {path_}; }

    void shown(const display::Framebuffer& screen, display::Phase phase, long frame, display::Time now) override;
    // Writes the last screen and puts the file in place.
    void finish(display::Time now) override;

    // One line if the recording failed or was never finished, else none.
    std::vector<Problem> problems(bool cutShort) const override;
    bool spent() const override { return !error_.empty(); }

private:
    void writePending(display::Time end);
    void stop(const std::string& why);

    std::string path_;
    display::Time pageHold_;
    RecordingFile file_;
    std::unique_ptr<GifEncoder> encoder_;
    DelayRounder delays_;
    // The screen now showing, written once we know how long it showed.
    std::vector<std::uint8_t> pending_;
    display::Time origin_{0};
    display::Time held_{0};  // page holds so far: the GIF's clock runs ahead of the run's by this
    bool finished_ = false;
    std::string error_;
};

// --record FILE.gif
extern const OutputType gifOutput;

}  // namespace demo3d::outputs
