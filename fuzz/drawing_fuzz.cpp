// Fuzzes the drawing operations with any values of their types on any screen:
// nothing off the screen is touched, and a line drawn again in colour 0 is gone.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "display/framebuffer.h"
#include "display/graphics.h"
#include "pages/setupgraphics.h"

namespace {

using demo3d::Coord;
using demo3d::display::Framebuffer;

// Mostly near the screen, where the clipping decisions are; sometimes anything,
// or just inside the ends of the type, where sums overflow.
Coord coord(FuzzedDataProvider& in) {
    constexpr Coord kMin = std::numeric_limits<Coord>::min();
    constexpr Coord kMax = std::numeric_limits<Coord>::max();
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:
            return in.ConsumeIntegralInRange<Coord>(-4, 644);
        case 1:
            return in.ConsumeIntegralInRange<Coord>(-100000, 100000);
        case 2:
            return in.ConsumeIntegralInRange<Coord>(-demo3d::kFarOff, demo3d::kFarOff);
        case 3:
            return kMin + in.ConsumeIntegralInRange<Coord>(0, 63);
        case 4:
            return kMax - in.ConsumeIntegralInRange<Coord>(0, 63);
        default:
            return in.ConsumeIntegral<Coord>();
    }
}

// Colours, patterns and justifications: mostly the few values that mean something.
int number(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0:
            return in.ConsumeIntegralInRange(-1, 3);
        case 1:
            return in.ConsumeIntegralInRange(0, 16);
        default:
            return in.ConsumeIntegral<int>();
    }
}

// The graphics of the input being run.
demo3d::display::Graphics* g = nullptr;

const Framebuffer& screen() { return *g->screen(); }

// Scattered pixels in any colours, from a seed: a busy background cheaply.
void scatter(FuzzedDataProvider& in) {
    std::uint32_t state = in.ConsumeIntegral<std::uint32_t>() | 1;
    const int count = in.ConsumeIntegralInRange(0, 5000);
    const Coord w = screen().width();
    const Coord h = screen().height();
    for (int i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        g->putpixel(static_cast<Coord>(state % w), static_cast<Coord>((state >> 10) % h),
                    static_cast<int>(state >> 28));
    }
}

// The line drawn in `color` then in 0 must set exactly the pixels it would on
// an empty screen, whatever the screen held.
void lineAndErase(FuzzedDataProvider& in) {
    const Coord x1 = coord(in), y1 = coord(in), x2 = coord(in), y2 = coord(in);
    const int color = number(in);
    static Framebuffer own(1, 1);
    if (own.width() != screen().width() || own.height() != screen().height()) {
        own = Framebuffer(screen().width(), screen().height());
    }
    own.clear();
    demo3d::display::drawLine(own, x1, y1, x2, y2, 1);

    // Where the line lies, found quickly: it is few pixels of a large screen.
    std::vector<std::size_t> lying;
    const std::uint8_t* first = own.pixels().data();
    const std::size_t n = own.pixels().size();
    for (auto* p = first; (p = static_cast<const std::uint8_t*>(std::memchr(p, 1, n - (p - first)))); ++p) {
        lying.push_back(static_cast<std::size_t>(p - first));
    }

    std::vector<std::uint8_t> expected = screen().pixels();
    g->setcolor(color);
    g->line(x1, y1, x2, y2);
    for (std::size_t i : lying) expected[i] = static_cast<std::uint8_t>(color & 15);
    if (screen().pixels() != expected) std::abort();
    g->setcolor(0);
    g->line(x1, y1, x2, y2);
    for (std::size_t i : lying) expected[i] = 0;
    if (screen().pixels() != expected) std::abort();
}

// Every pixel a colour number: what PNG and GIF writers take for granted.
// Not coverage: a check of ours, not a path of the program.
__attribute__((no_sanitize("coverage"))) bool colourNumbers(const std::vector<std::uint8_t>& pixels) {
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= pixels.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, pixels.data() + i, 8);
        high |= word;
    }
    for (; i < pixels.size(); ++i) high |= pixels[i];
    return (high & 0xF0F0F0F0F0F0F0F0u) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    demo3d::display::Graphics graphics(true, in.ConsumeBool());
    demo3d::setupgraphics(graphics);
    g = &graphics;
    // The settings are any values too, from the start.
    g->setcolor(number(in));
    const int pattern = number(in);
    g->setfillstyle(pattern, number(in));
    const int horiz = number(in);
    g->settextjustify(horiz, number(in));
    int fills = 0;
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 10)) {
            case 0:
                scatter(in);
                break;
            case 1:
                lineAndErase(in);
                break;
            case 2:
                g->setcolor(number(in));
                break;
            case 3: {
                const Coord x1 = coord(in), y1 = coord(in), x2 = coord(in), y2 = coord(in);
                g->line(x1, y1, x2, y2);
                break;
            }
            case 4: {
                const Coord x = coord(in), y = coord(in);
                g->putpixel(x, y, number(in));
                break;
            }
            case 5: {
                const Coord left = coord(in), top = coord(in), right = coord(in), bottom = coord(in);
                g->rectangle(left, top, right, bottom);
                break;
            }
            case 6: {
                const int pattern = number(in);
                g->setfillstyle(pattern, number(in));
                break;
            }
            case 7: {
                const Coord x = coord(in), y = coord(in);
                const int border = number(in);
                // A fill can cover the whole screen: a few an input keep the runs quick.
                if (++fills <= 2) g->floodfill(x, y, border);
                break;
            }
            case 8: {
                const int horiz = number(in);
                g->settextjustify(horiz, number(in));
                break;
            }
            case 9: {
                const Coord x = coord(in), y = coord(in);
                const std::string text = in.ConsumeRandomLengthString(100);
                g->outtextxy(x, y, in.ConsumeBool() ? text.c_str() : nullptr);
                break;
            }
            default:
                g->setgraphmode(g->getgraphmode());
                break;
        }
    }
    if (!colourNumbers(screen().pixels())) std::abort();
    return 0;
}
