// Writes the screen to PNG files at the waits asked for: the title page, the
// closing page, the end of a frame.
#pragma once

#include <string>
#include <vector>

#include "screens/display/host.h"

namespace demo3d::display {

struct CapturePoint {
    Wait kind;
    long count;  // key wait 1 is the title page, 3 the closing page; delay K is frame K
    std::string path;
    std::string label;  // how the user named it, for messages
};

class CaptureObserver : public Observer {
public:
    explicit CaptureObserver(std::vector<CapturePoint> points) : points_(std::move(points)) {}
    void waitBegins(const Framebuffer& screen, Wait kind, long count, Time now) override;

    // One line for each capture that could not be written.
    const std::vector<std::string>& failures() const { return errors_; }
    // One line for each capture whose moment never came (the run ended first).
    std::vector<std::string> missing() const;

private:
    std::vector<CapturePoint> points_;
    std::vector<bool> done_ = std::vector<bool>(points_.size(), false);
    std::vector<std::string> errors_;
};

}  // namespace demo3d::display
