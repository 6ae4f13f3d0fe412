// Writes the screen to PNG files when it shows what was asked for: the title
// page, the closing page, the end of a frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "outputs/file/outputfile.h"
#include "outputs/output.h"

namespace demo3d::outputs {

struct CapturePoint {
    display::Phase phase;  // a page, or the animation
    long frame;            // in the animation: the end of this frame
    std::string path;
    std::string label;  // how the user named it, for messages
};

class Captures : public Output {
public:
    explicit Captures(std::vector<CapturePoint> points) : points_(std::move(points)) {}

    // Checks that each target can be written. A device or pipe is opened now
    // and kept: a pipe's reader would see its end if it were closed again.
    bool prepare(std::string& why) override;
    std::vector<std::string> targets() const override;
    void shown(const display::Framebuffer& screen, display::Phase phase, long frame, display::Time now) override;
    // A capture that could not be written; one whose moment never came, which
    // a run cut short does not owe.
    std::vector<Problem> problems(bool cutShort) const override;
    // Every capture is taken or failed, and one failed.
    bool spent() const override;

private:
    std::vector<CapturePoint> points_;
    std::vector<bool> done_ = std::vector<bool>(points_.size(), false);
    std::vector<std::unique_ptr<OutputFile>> kept_ = std::vector<std::unique_ptr<OutputFile>>(points_.size());
    std::vector<std::string> errors_;
};

// --capture WHEN=FILE, WHEN: title, final or a frame number.
extern const OutputType captureOutput;

}  // namespace demo3d::outputs
