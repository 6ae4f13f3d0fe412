#include "screens/display/headless/headless.h"

namespace demo3d::display {

void HeadlessBackend::present(const Framebuffer& /*screen*/) { ++presents_; }

void HeadlessBackend::wait(Time deadline, bool untilKey, KeyQueue& keys) {
    if (untilKey) {
        // Nobody is there to press it: the key comes at once.
        keys.push(' ');
        return;
    }
    if (deadline > clock_) clock_ = deadline;
}

std::unique_ptr<Backend> openHeadless(const HostSettings& /*settings*/, int /*width*/, int /*height*/,
                                      std::string& /*why*/) {
    return std::make_unique<HeadlessBackend>();
}

}  // namespace demo3d::display
