// The registry of outputs: one line an output.
#include "screens/display/capture/capture.h"
#include "screens/display/capture/gif/recorder.h"
#include "screens/display/output.h"

namespace demo3d::display {

namespace {

const OutputType* const kOutputs[] = {
    &captureOutput,
    &gifOutput,
};

}  // namespace

std::span<const OutputType* const> outputTypes() { return kOutputs; }

}  // namespace demo3d::display
