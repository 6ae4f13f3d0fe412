// A host with no screen: waits advance a virtual clock and every key wait is
// answered at once. For captures, recordings and tests.
#pragma once

#include "display/backend.h"

namespace demo3d::display {

class HeadlessBackend : public Backend {
public:
    void present(const Framebuffer& /*screen*/, Phase /*phase*/) override {}
    void wait(Time deadline, bool untilKey, KeyQueue& keys) override;
    void poll(KeyQueue& /*keys*/) override {}
    Time now() override { return clock_; }
    void close() override {}
    bool watched() const override { return false; }

private:
    Time clock_{0};
};

extern const BackendType headlessBackend;

}  // namespace demo3d::display
