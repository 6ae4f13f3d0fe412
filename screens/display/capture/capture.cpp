/*
 * Matches each wait against the capture points and writes a PNG for those that agree in kind and
 * count, each at most once.
 */
#include "screens/display/capture/capture.h"

#include "screens/display/capture/png.h"

namespace demo3d::display {

void CaptureObserver::waitBegins(const Framebuffer& screen, Wait kind, long count, Time /*now*/) {
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const CapturePoint& p = points_[i];
        if (done_[i] || p.kind != kind || p.count != count) continue;
        // Marked before writing, so a failed write appears in failures() alone, neither tried
        // again nor listed by missing().
        done_[i] = true;
        std::string why;
        if (!writePng(screen, p.path, why)) errors_.push_back("capture " + p.label + " failed: " + why);
    }
}

std::vector<std::string> CaptureObserver::missing() const {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        if (!done_[i]) lines.push_back("capture " + points_[i].label + " not taken: the run ended before it");
    }
    return lines;
}

}  // namespace demo3d::display
