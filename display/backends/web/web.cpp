// The browser backend. The page (web/page.js) owns the canvas, the input and
// the loop: it calls the program's turns, and this side hands it the indexed
// screen and the keys that came.
#include "display/backends/web/web.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The page's side of the seam: Module.page, set up by page.js before the program starts.
EM_JS(void, pageShow,
      (const std::uint8_t* pixels, int width, int height, const std::int32_t* rows, int rowCount,
       const std::int32_t* parts, int partCount),
      {
          // Fresh views each time: the wasm memory may have grown since the last one.
          Module.page.show(HEAPU8.subarray(pixels, pixels + width * height), width, height,
                           HEAP32.subarray(rows >> 2, (rows >> 2) + 3 * rowCount),
                           HEAP32.subarray(parts >> 2, (parts >> 2) + 4 * partCount));
      });
EM_JS(void, pagePalette, (const std::uint32_t* colours),
      { Module.page.palette(HEAPU32.subarray(colours >> 2, (colours >> 2) + 16)); });
EM_JS(int, pageTakeKey, (), { return Module.page.takeKey(); });
EM_JS(void, pageTexts, (const char* lines), { Module.page.texts(UTF8ToString(lines)); });

namespace demo3d::display {

namespace {

class WebBackend : public Backend {
public:
    WebBackend() { pagePalette(kPalette); }

    void present(const Framebuffer& screen, Phase) override {
        // The words on the screen, for the page's text alternative: a line each,
        // after its colour's hex digit (a block of text is one colour).
        std::string words;
        for (const TextRun& run : screen.texts()) {
            words += "0123456789abcdef"[run.color & 15];
            words += run.text + '\n';
        }
        if (words != words_) {
            words_ = std::move(words);
            pageTexts(words_.c_str());
        }
        findChanges(screen);
        pageShow(screen.pixels().data(), screen.width(), screen.height(), rows_.data(),
                 static_cast<int>(rows_.size() / 3), parts_.data(), static_cast<int>(parts_.size() / 4));
    }

    // The page waits between turns; here a wait only takes the keys that came.
    void wait(Time, bool, KeyQueue& keys) override { poll(keys); }

    void poll(KeyQueue& keys) override {
        for (int code = pageTakeKey(); code >= 0; code = pageTakeKey()) keys.push(code);
    }

    Time now() override {
        return std::chrono::duration_cast<Time>(std::chrono::duration<double, std::milli>(emscripten_get_now()));
    }

    void close() override {}

private:
    // What differs from the screen shown last: in each changed row the span
    // from its first to its last change (y, x0, x1), which the page converts,
    // and the rectangles (x, y, width, height) around each run of changed rows,
    // which it sends to the canvas (a call per row would cost more than the
    // pixels). Comparing goes eight pixels at a time (the library's memcmp goes
    // one by one).
    void findChanges(const Framebuffer& screen) {
        const auto width = static_cast<std::size_t>(screen.width());
        const std::uint8_t* now = screen.pixels().data();
        rows_.clear();
        parts_.clear();
        if (shown_.size() != screen.pixels().size()) {
            shown_ = screen.pixels();
            for (int y = 0; y < screen.height(); ++y) rows_.insert(rows_.end(), {y, 0, screen.width()});
            parts_ = {0, 0, screen.width(), screen.height()};
            return;
        }
        std::size_t left = 0;
        std::size_t right = 0;
        int first = -1;
        for (int y = 0; y <= screen.height(); ++y) {
            std::size_t x0 = width;
            std::size_t x1 = 0;
            if (y < screen.height()) {
                const std::uint8_t* a = now + static_cast<std::size_t>(y) * width;
                std::uint8_t* b = shown_.data() + static_cast<std::size_t>(y) * width;
                x0 = firstDifference(a, b, width);
                if (x0 < width) {
                    x1 = lastDifference(a, b, width) + 1;
                    std::memcpy(b + x0, a + x0, x1 - x0);
                    rows_.insert(rows_.end(), {y, static_cast<std::int32_t>(x0), static_cast<std::int32_t>(x1)});
                }
            }
            if (x0 < width) {
                if (first < 0) {
                    first = y;
                    left = x0;
                    right = x1;
                } else {
                    left = std::min(left, x0);
                    right = std::max(right, x1);
                }
            } else if (first >= 0) {
                parts_.insert(parts_.end(), {static_cast<std::int32_t>(left), first,
                                             static_cast<std::int32_t>(right - left), y - first});
                first = -1;
            }
        }
    }

    static std::uint64_t word(const std::uint8_t* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }

    // The first place where a and b differ, or n.
    static std::size_t firstDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
        std::size_t i = 0;
        while (i + 8 <= n && word(a + i) == word(b + i)) i += 8;
        while (i < n && a[i] == b[i]) ++i;
        return i;
    }

    // The last place where a and b differ; they differ somewhere.
    static std::size_t lastDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
        std::size_t i = n;
        while (i >= 8 && word(a + i - 8) == word(b + i - 8)) i -= 8;
        while (a[i - 1] == b[i - 1]) --i;
        return i - 1;
    }

    std::string words_;
    std::vector<std::uint8_t> shown_;
    std::vector<std::int32_t> rows_;
    std::vector<std::int32_t> parts_;
};

}  // namespace

const BackendType webBackend = {
    "web",
    "the page's canvas in a web browser, keys and taps as keys",
    true,
    false,
    [](const HostSettings&, const BackendSettings*, std::string&) { return true; },
    [](const HostSettings&, const BackendSettings*, int, int, std::string&) -> std::unique_ptr<Backend> {
        return std::make_unique<WebBackend>();
    },
};

}  // namespace demo3d::display
