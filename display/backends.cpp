// The registry of backends. Each backend's module.cmake adds its row to the
// list CMake writes (backendlist.cpp), in the order `auto` tries them.
#include "display/backend.h"
#include "process/signals.h"

namespace demo3d::display {

namespace {

std::unique_ptr<Backend> start(const BackendType& type, const HostSettings& settings, int width, int height,
                               std::string& why) {
    // Settings no command line filled are the backend's defaults.
    std::shared_ptr<BackendSettings> own;
    if (const auto found = settings.backendSettings.find(type.name); found != settings.backendSettings.end()) {
        own = found->second;
    } else if (type.options) {
        own = type.options->make();
    }
    if (!type.canStart(settings, own.get(), why)) return nullptr;
    return type.open(settings, own.get(), width, height, why);
}

}  // namespace

const BackendType* findBackendType(std::string_view name) {
    for (const BackendType* type : backendTypes())
        if (name == type->name) return type;
    return nullptr;
}

std::unique_ptr<Backend> openBackend(const HostSettings& settings, int width, int height, std::string& why) {
    if (settings.backend != "auto") {
        const BackendType* type = findBackendType(settings.backend);
        if (!type) {
            why = "this build has no " + settings.backend + " backend";
            return nullptr;
        }
        return start(*type, settings, width, height, why);
    }
    std::string reasons;
    for (const BackendType* type : backendTypes()) {
        if (!type->automatic) continue;
        if (auto backend = start(*type, settings, width, height, why)) return backend;
        // Stopped on the way: not the next one.
        if (process::stopSignal() != 0) return nullptr;
        reasons += (reasons.empty() ? "no " : "; no ") + std::string(type->name) + " (" + why + ")";
    }
    why = reasons.empty() ? "no display or terminal is available" : reasons;
    return nullptr;
}

}  // namespace demo3d::display
