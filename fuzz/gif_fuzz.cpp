// Fuzzes GIF recording: any 16-colour screens, framed either way, read back
// with giflib as exactly those screens at exactly those delays.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "outputs/gif/encoder.h"
#include "tests/support/gifread.h"

namespace {

using Screen = std::vector<std::uint8_t>;

// Changes a rectangle of the screen: one colour, or colours from the input.
void paint(FuzzedDataProvider& in, Screen& screen, int width, int height) {
    const int left = in.ConsumeIntegralInRange(0, width - 1);
    const int top = in.ConsumeIntegralInRange(0, height - 1);
    // Drawn from `left` upwards, so the rectangle holds at least one pixel and stays on the
    // screen: at width 300 a `left` of 299 leaves only 299.
    const int right = in.ConsumeIntegralInRange(left, width - 1);
    const int bottom = in.ConsumeIntegralInRange(top, height - 1);
    const bool solid = in.ConsumeBool();
    const std::uint8_t color = in.ConsumeIntegralInRange<std::uint8_t>(0, 15);
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            // One draw for each pixel unless solid; once the input runs out, the draws give 0.
            screen[static_cast<std::size_t>(y) * width + x] =
                solid ? color : in.ConsumeIntegralInRange<std::uint8_t>(0, 15);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // At least 1 each way, or `paint` would ask for a range ending at -1; at most 300 x 40, 12000
    // pixels a screen.
    const int width = in.ConsumeIntegralInRange(1, 300);
    const int height = in.ConsumeIntegralInRange(1, 40);
    const auto mode =
        in.ConsumeBool() ? demo3d::outputs::GifEncoder::Frames::changes : demo3d::outputs::GifEncoder::Frames::whole;
    std::vector<std::uint8_t> bytes;
    demo3d::outputs::GifEncoder encoder(
        width, height,
        [&](const std::uint8_t* d, std::size_t n) {
            // Takes whatever it is given, so a false from the encoder is never down to its output
            // refusing bytes.
            bytes.insert(bytes.end(), d, d + n);
            return true;
        },
        mode);
    if (!encoder.ok()) std::abort();

    std::vector<Screen> screens;
    std::vector<int> delays;
    // Carried from frame to frame: each one paints over the last.
    Screen screen(static_cast<std::size_t>(width) * height, 0);
    const int frames = in.ConsumeIntegralInRange(1, 8);
    for (int f = 0; f < frames; ++f) {
        // With 0 changes a frame repeats the one before, and must still come back as a frame of
        // its own.
        const int changes = in.ConsumeIntegralInRange(0, 4);
        for (int c = 0; c < changes; ++c) paint(in, screen, width, height);
        // 65535 is the most a GIF's 16-bit delay, in hundredths of a second, can hold.
        const int delay = in.ConsumeIntegralInRange(0, 65535);
        if (!encoder.addFrame(screen.data(), delay)) std::abort();
        screens.push_back(screen);
        delays.push_back(delay);
    }
    if (!encoder.finish()) std::abort();

    demo3d::testing::DecodedGif gif;
    std::string why;
    if (!demo3d::testing::decodeGif(bytes, gif, why)) std::abort();
    // The frame count is settled first, as the loop below indexes `gif.frames` by the screens
    // given.
    if (gif.width != width || gif.height != height || gif.frames.size() != screens.size()) std::abort();
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (gif.frames[i].screen != screens[i] || gif.frames[i].delayCs != delays[i]) std::abort();
    }
    return 0;
}
