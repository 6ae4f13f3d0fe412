// The registry of outputs: one line an output. And the check that no two of
// them write the same file.
#include <map>

#include "outputs/file/outputfile.h"
#include "outputs/gif/recorder.h"
#include "outputs/output.h"
#include "outputs/png/capture.h"
#include "process/quote.h"

namespace demo3d::outputs {

namespace {

const OutputType* const kOutputs[] = {
    &captureOutput,
    &gifOutput,
};

}  // namespace

std::span<const OutputType* const> outputTypes() { return kOutputs; }

std::string targetUsedTwice(const std::vector<std::unique_ptr<Output>>& outputs) {
    std::map<std::string, std::string> seen;  // identity: the name first given
    for (const auto& output : outputs) {
        for (const std::string& target : output->targets()) {
            const std::string id = fileIdentity(target);
            if (id.empty()) continue;
            const auto [it, fresh] = seen.emplace(id, target);
            if (!fresh)
                return it->second == target ? process::quote(target)
                                            : process::quote(it->second) + " and " + process::quote(target);
        }
    }
    return "";
}

}  // namespace demo3d::outputs
