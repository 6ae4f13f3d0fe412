// Keys, waiting and text mode over the host's backend. Every wait shows the
// finished screen first and tells the observers.
#include "display/console.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "display/font.h"
#include "display/hoststate.h"
#include "display/signals.h"

namespace demo3d {

using display::host;
using display::HostState;
using display::Wait;

namespace {

constexpr int kInjectedKey = ' ';

void tellWaitBegins(HostState& h, Wait kind, long count) {
    display::Time now = h.backend->now();
    for (display::Observer* o : h.observers) o->waitBegins(*h.screen, kind, count, now);
}

// The frames-per-second figure: frames counted on the run's clock, figured
// once a second, and drawn over the top-right corner only while a frame's wait
// lasts, so that the animation never draws over it or erases it.
struct FpsFigure {
    display::Time since{0};
    long frames = 0;
    long shown = -1;  // none until a second has passed
};
FpsFigure fps;

constexpr int kCornerWidth = 80;
constexpr int kCornerHeight = 16;
constexpr std::uint8_t kFpsColor = 14;

void countFrame(long frame, display::Time now) {
    if (frame == 1) {
        fps = FpsFigure{now, 0, -1};
        return;
    }
    ++fps.frames;
    const std::int64_t elapsed = (now - fps.since).count();
    const std::int64_t second = std::chrono::nanoseconds(std::chrono::seconds(1)).count();
    if (elapsed < second) return;
    fps.shown = static_cast<long>((fps.frames * second + elapsed / 2) / elapsed);
    fps.since = now;
    fps.frames = 0;
}

// Draws the figure into the corner; returns the pixels it covered.
std::vector<std::uint8_t> drawFps(display::Framebuffer& fb) {
    const int x0 = fb.width() - kCornerWidth;
    std::vector<std::uint8_t> under;
    under.reserve(kCornerWidth * kCornerHeight);
    for (int y = 0; y < kCornerHeight; ++y)
        for (int x = x0; x < fb.width(); ++x) under.push_back(fb.at(x, y));

    const std::string text = (fps.shown < 0 ? std::string("--") : std::to_string(std::min(fps.shown, 99999L))) + " fps";
    const int left = fb.width() - 4 - 8 * static_cast<int>(text.size());
    const int top = 4;
    // On black, so that it reads over stars and lines.
    for (int y = top - 2; y < top + 10; ++y)
        for (int x = left - 2; x < fb.width() - 2; ++x) fb.set(x, y, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t* rows = display::glyph(static_cast<unsigned char>(text[i]));
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (rows[row] & (0x80 >> col)) fb.set(left + 8 * static_cast<int>(i) + col, top + row, kFpsColor);
    }
    return under;
}

void restoreCorner(display::Framebuffer& fb, const std::vector<std::uint8_t>& under) {
    const int x0 = fb.width() - kCornerWidth;
    std::size_t i = 0;
    for (int y = 0; y < kCornerHeight; ++y)
        for (int x = x0; x < fb.width(); ++x) fb.set(x, y, under[i++]);
}

}  // namespace

int kbhit() {
    HostState& h = host();
    ++h.polls;
    if (h.backend) h.backend->poll(h.keys);
    display::stopIfSignalled();
    if (h.pollTarget > 0 && h.polls == h.pollTarget && h.keys.empty()) h.keys.push(kInjectedKey);
    return h.keys.empty() ? 0 : 1;
}

int getch() {
    HostState& h = host();
    ++h.keyWaits;
    if (h.backend && h.keys.empty()) h.backend->poll(h.keys);
    if (h.backend && h.screen && h.keys.empty()) {
        display::presentIfChanged();
        tellWaitBegins(h, Wait::key, h.keyWaits);
        const display::Time never = display::Time::max();
        while (h.keys.empty()) {
            display::stopIfSignalled();
            h.backend->wait(never, true, h.keys);
        }
        display::stopIfSignalled();
    }
    if (h.keys.empty()) return 0;  // no host: nothing can ever arrive
    return h.keys.pop();
}

void delay(unsigned ms) {
    HostState& h = host();
    ++h.delays;
    if (!h.backend) return;
    const display::Time start = h.backend->now();
    const display::Time deadline = start + std::chrono::milliseconds(ms);
    std::vector<std::uint8_t> under;
    if (h.screen) {
        if (h.settings.fps) {
            countFrame(h.delays, start);
            under = drawFps(*h.screen);
        }
        display::presentIfChanged();
        tellWaitBegins(h, Wait::delay, h.delays);
    }
    // A signal may cut a wait short; the wait goes on until its deadline otherwise.
    while (h.backend->now() < deadline) {
        display::stopIfSignalled();
        h.backend->wait(deadline, false, h.keys);
    }
    if (!under.empty()) restoreCorner(*h.screen, under);
    display::stopIfSignalled();
}

void textmode(int /*mode*/) { display::endGraphics(); }

}  // namespace demo3d
