// The registry of backends: one line a backend, in the order `auto` tries them.
#include "display/backend.h"

#include "display/backends/headless/headless.h"
#ifdef DEMO3D_HAVE_WEB
#include "display/backends/web/web.h"
#endif
#ifdef DEMO3D_HAVE_TERMINAL
#include "display/backends/terminal/terminal.h"
#endif
#ifdef DEMO3D_HAVE_WINDOW
#include "display/backends/window/window.h"
#endif

namespace demo3d::display {

namespace {

const BackendType* const kBackends[] = {
#ifdef DEMO3D_HAVE_WINDOW
    &windowBackend,
#endif
#ifdef DEMO3D_HAVE_WEB
    &webBackend,
#endif
#ifdef DEMO3D_HAVE_TERMINAL
    &terminalBackend,
#endif
    &headlessBackend,
};

std::unique_ptr<Backend> start(const BackendType& type, const HostSettings& settings, int width, int height,
                               std::string& why) {
    if (!type.canStart(settings, why)) return nullptr;
    return type.open(settings, width, height, why);
}

}  // namespace

std::span<const BackendType* const> backendTypes() { return kBackends; }

const BackendType* findBackendType(std::string_view name) {
    for (const BackendType* type : kBackends)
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
    for (const BackendType* type : kBackends) {
        if (!type->automatic) continue;
        if (auto backend = start(*type, settings, width, height, why)) return backend;
        reasons += (reasons.empty() ? "no " : "; no ") + std::string(type->name) + " (" + why + ")";
    }
    why = reasons.empty() ? "no display or terminal is available" : reasons;
    return nullptr;
}

}  // namespace demo3d::display
