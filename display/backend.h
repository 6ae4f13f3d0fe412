// The seam between the program and its host: every backend (headless,
// terminal, window) is one of these. Nothing above the display layer sees it.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "display/framebuffer.h"
#include "display/phase.h"
#include "process/option.h"

namespace demo3d::display {

// The backends bind their own options.
using process::Option;

// Time on the run's clock: real (monotonic) in hosts that show, virtual in headless.
using Time = std::chrono::nanoseconds;

// Keys pressed and not yet read, oldest first. One key press is one code.
class KeyQueue {
public:
    void push(int code) { codes_.push_back(code); }
    bool empty() const { return codes_.empty(); }
    int pop() {
        int c = codes_.front();
        codes_.pop_front();
        return c;
    }

private:
    std::deque<int> codes_;
};

// Thrown from a backend when its host ends the program at once (the window
// closed, the terminal gone). The host ends the run with `status`.
struct HostStop {
    int status = 0;
    std::string why;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Show the screen (pixels and the texts drawn since the last clear) in
    // `phase`: a page or a frame of the animation. Called only when the
    // program waits, never in the middle of a frame.
    virtual void present(const Framebuffer& screen, Phase phase) = 0;

    // Wait until `deadline` on this backend's clock; with `untilKey`, return as
    // soon as a key is in `keys` instead. Keys that arrive go to `keys`. May
    // return early (a stop signal arrived, see signals.h); the caller waits again.
    virtual void wait(Time deadline, bool untilKey, KeyQueue& keys) = 0;

    // Move keys that have arrived into `keys`, without waiting.
    virtual void poll(KeyQueue& keys) = 0;

    virtual Time now() = 0;

    // Give the host back as it was (terminal modes, window). Safe to call twice.
    virtual void close() = 0;

    // Someone may be looking: a run goes on when all its outputs have failed.
    virtual bool watched() const { return true; }
};

struct HostSettings;

// What a backend's own options ask: made at their defaults by the backend's
// row for each command line, filled as it is read, and handed to the backend
// the row opens. Each backend keeps its kind in its folder (settings.h).
class BackendSettings {
public:
    BackendSettings() = default;
    // Its options point into it.
    BackendSettings(const BackendSettings&) = delete;
    BackendSettings& operator=(const BackendSettings&) = delete;
    virtual ~BackendSettings() = default;

    // Its options, bound to its fields.
    virtual std::span<const Option> options() const = 0;
    // Once the whole command line is read: checks its fields against the
    // common settings and sets in `host` what the run must know of them.
    // False with what is wrong in `why`.
    virtual bool settle(HostSettings& /*host*/, std::string& /*why*/) { return true; }
};

// What the command line says about the host, for every backend alike, and
// each backend's own settings.
struct HostSettings {
    std::string backend = "auto";  // a name from the registry, or "auto"
    bool ega = false;
    bool fps = false;  // the frames-per-second figure over the animation
    // A backend's options leave no room for the pages: no key can reach a
    // window it was given, a screensaver starts at once.
    bool noPages = false;
    // By the backend's name, for those with options of their own.
    std::map<std::string, std::shared_ptr<BackendSettings>, std::less<>> backendSettings;
};

// A backend's own options, known in every build (one without the backend
// refuses them by name).
struct BackendOptions {
    // Its settings at their defaults, the options bound to them.
    std::unique_ptr<BackendSettings> (*make)();
    // A paragraph for the end of --help, or null.
    const char* helpNotes = nullptr;
};

// One kind of host, as the registry lists it.
struct BackendType {
    const char* name;
    const char* help;  // one line for --help
    // `auto` tries it, in the registry's order.
    bool automatic;
    // Waits take no time and key waits are answered at once: a run needs a
    // number of frames to end, and a recording holds its pages.
    bool virtualClock;
    // Whether it could start here, without taking anything; false with `why`.
    // `own`: its own settings, made by `options` (null where it has none).
    bool (*canStart)(const HostSettings& settings, const BackendSettings* own, std::string& why);
    // Null with `why` when it cannot start after all.
    std::unique_ptr<Backend> (*open)(const HostSettings& settings, const BackendSettings* own, int width, int height,
                                     std::string& why);
    // Null where it has none.
    const BackendOptions* options = nullptr;
};

// A backend this build was made without: its options are still known, so
// that they are refused by name rather than as unknown.
struct AbsentBackend {
    const char* name;
    const BackendOptions* options;  // null where it has none
};

// Every backend of this build, in the order `auto` tries them, as each
// module.cmake adds it.
std::span<const BackendType* const> backendTypes();
std::span<const AbsentBackend> absentBackends();
// The one of that name, or null.
const BackendType* findBackendType(std::string_view name);

// Opens the backend `settings` ask for (auto: the first one that starts) for a
// screen of width x height. On failure returns null and says why in `why`.
std::unique_ptr<Backend> openBackend(const HostSettings& settings, int width, int height, std::string& why);

}  // namespace demo3d::display
