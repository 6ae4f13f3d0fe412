// A host with no screen: waits advance a virtual clock and every key wait is
// answered at once. For captures, recordings and tests.
#pragma once

#include <memory>
#include <string>

#include "screens/display/backend.h"

namespace demo3d::display {

class HeadlessBackend : public Backend {
public:
    void present(const Framebuffer& screen) override;
    void wait(Time deadline, bool untilKey, KeyQueue& keys) override;
    void poll(KeyQueue& /*keys*/) override {}
    Time now() override { return clock_; }
    void close() override {}
    bool virtualClock() const override { return true; }

    long presents() const { return presents_; }

private:
    Time clock_{0};
    long presents_ = 0;
};

std::unique_ptr<Backend> openHeadless(const HostSettings& settings, int width, int height, std::string& why);

}  // namespace demo3d::display
