// The registry of outputs: one line an output. And the check that no two of
// them write the same file.
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "screens/display/capture/capture.h"
#include "screens/display/capture/gif/recorder.h"
#include "screens/display/capture/outfile.h"
#include "screens/display/output.h"

namespace demo3d::display {

namespace {

const OutputType* const kOutputs[] = {
    &captureOutput,
    &gifOutput,
};

// What makes two names one file: the file itself where it exists, else the
// place it would be made. Empty for a device, which can be written by many.
std::string identity(const std::string& target) {
    struct stat st{};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISCHR(st.st_mode)) return "";
        return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }
    std::string file, why;
    if (!followLinks(target, file, why)) file = target;
    std::error_code ec;
    const auto place = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec), ec);
    return ec ? file : place.string();
}

}  // namespace

std::span<const OutputType* const> outputTypes() { return kOutputs; }

std::string targetUsedTwice(const std::vector<std::unique_ptr<Output>>& outputs) {
    std::map<std::string, std::string> seen;  // identity: the name first given
    for (const auto& output : outputs) {
        for (const std::string& target : output->targets()) {
            const std::string id = identity(target);
            if (id.empty()) continue;
            const auto [it, fresh] = seen.emplace(id, target);
            if (!fresh) return it->second == target ? target : it->second + " and " + target;
        }
    }
    return "";
}

}  // namespace demo3d::display
