// The browser backend. The page (web/page.js) owns the canvas and the input;
// this side hands it the indexed screen and sleeps through the page's promises.
#include "display/backends/web/web.h"

#include <emscripten.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "outputs/file/memoryfile.h"
#include "outputs/png/png.h"
#include "display/host.h"

// The page's side of the seam: Module.page, set up by page.js before the program starts.
EM_JS(void, pageShow, (const std::uint8_t* pixels, int width, int height), {
    // A fresh view each time: the wasm memory may have grown since the last one.
    Module.page.show(HEAPU8.subarray(pixels, pixels + width * height), width, height);
});
EM_JS(void, pagePalette, (const std::uint32_t* colours), {
    Module.page.palette(HEAPU32.subarray(colours >> 2, (colours >> 2) + 16));
});
EM_JS(void, pagePhase, (const char* phase, double frame), { Module.page.phase(UTF8ToString(phase), frame); });
EM_JS(int, pageTakeKey, (), { return Module.page.takeKey(); });
EM_JS(void, pageFile, (const char* name, const char* bytes, std::size_t size), {
    Module.page.file(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});
EM_ASYNC_JS(void, pageSleep, (double ms, int untilKey), { await Module.page.sleep(ms, untilKey != 0); });

namespace demo3d::display {

namespace {

Time browserNow() {
    return std::chrono::duration_cast<Time>(std::chrono::duration<double, std::milli>(emscripten_get_now()));
}

class WebBackend : public Backend {
public:
    WebBackend() { pagePalette(kPalette); }

    void present(const Framebuffer& screen, Phase phase) override {
        last_ = &screen;
        pageShow(screen.pixels().data(), screen.width(), screen.height());
        if (phase == Phase::animation) ++frame_;
        if (phase != phase_ || phase == Phase::animation) {
            phase_ = phase;
            pagePhase(phaseName(phase), static_cast<double>(frame_));
        }
    }

    void wait(Time deadline, bool untilKey, KeyQueue& keys) override {
        for (;;) {
            poll(keys);
            if (untilKey && !keys.empty()) return;
            const Time left = deadline - now();
            if (!untilKey && left <= Time::zero()) return;
            pageSleep(untilKey ? 0 : std::chrono::duration<double, std::milli>(left).count(), untilKey);
        }
    }

    void poll(KeyQueue& keys) override {
        for (int code = pageTakeKey(); code >= 0; code = pageTakeKey()) keys.push(code);
    }

    Time now() override { return browserNow(); }

    void close() override {
        if (phase_ == Phase::done) return;
        phase_ = Phase::done;
        pagePhase(phaseName(phase_), static_cast<double>(frame_));
    }

    // The screen last shown, for the page's "save the screen".
    static inline const Framebuffer* last_ = nullptr;

private:
    Phase phase_ = Phase::start;
    long frame_ = 0;
};

}  // namespace

const BackendType webBackend = {
    "web",
    "the page's canvas in a web browser, keys and taps as keys",
    true,
    false,
    [](const HostSettings&, std::string&) { return true; },
    [](const HostSettings&, int, int, std::string&) -> std::unique_ptr<Backend> {
        return std::make_unique<WebBackend>();
    },
};

}  // namespace demo3d::display

// The page's "save the screen" button: the live screen as the palette PNG a
// capture writes, kept as /screen.png until the page takes it. 1 when written.
extern "C" EMSCRIPTEN_KEEPALIVE int demo3dSaveScreen() {
    const demo3d::display::Framebuffer* screen = demo3d::display::WebBackend::last_;
    std::string why;
    if (!screen) return 0;
    if (!demo3d::display::writePng(*screen, "/screen.png", why)) {
        emscripten_log(EM_LOG_ERROR, "demo3d: %s", why.c_str());
        return 0;
    }
    return 1;
}

// Hands the page every file the program has completed (the recording, a saved
// screen): the page keeps them now.
extern "C" EMSCRIPTEN_KEEPALIVE void demo3dHandFiles() {
    for (const auto& [name, bytes] : demo3d::display::takeMemoryFiles()) pageFile(name.c_str(), bytes.data(), bytes.size());
}
