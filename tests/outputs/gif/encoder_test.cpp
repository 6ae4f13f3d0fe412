// The GIF encoder and delay rounding on small screens in memory: what giflib
// reads back must be exactly the screens given, at the delays given.
#include "outputs/gif/encoder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <numeric>

#include "display/framebuffer.h"
#include "outputs/gif/delays.h"
#include "tests/support/gifread.h"

namespace demo3d::outputs {
namespace {

using testing::DecodedGif;
using Screen = std::vector<std::uint8_t>;

constexpr int kW = 40;
constexpr int kH = 24;

struct Encoded {
    std::vector<std::uint8_t> bytes;
    DecodedGif gif;
};

// Runs a whole encoding into memory and decodes the result. The checks are EXPECT and not ASSERT
// because a fatal assertion needs a function returning void; after a failure the caller still gets
// whatever was decoded.
Encoded encode(const std::vector<Screen>& screens, int delayCs = 4) {
    Encoded out;
    GifEncoder encoder(kW, kH, [&](const std::uint8_t* d, std::size_t n) {
        out.bytes.insert(out.bytes.end(), d, d + n);
        return true;
    });
    EXPECT_TRUE(encoder.ok()) << encoder.error();
    for (const Screen& s : screens) EXPECT_TRUE(encoder.addFrame(s.data(), delayCs)) << encoder.error();
    EXPECT_TRUE(encoder.finish()) << encoder.error();
    std::string why;
    EXPECT_TRUE(testing::decodeGif(out.bytes, out.gif, why)) << why;
    return out;
}

Screen blank() { return Screen(kW * kH, 0); }
void put(Screen& s, int x, int y, std::uint8_t c) { s[y * kW + x] = c; }

// A background of stripes in every colour: lots left unchanged that is not black.
Screen stripes() {
    Screen s = blank();
    for (int y = 0; y < kH; ++y) {
        // Stripes three pixels wide, each row starting one colour further on: row 0 runs from 0 to
        // 13, row 1 from 1 to 14. Neighbouring rows therefore differ.
        for (int x = 0; x < kW; ++x) s[y * kW + x] = static_cast<std::uint8_t>((x / 3 + y) % 16);
    }
    return s;
}

TEST(GifEncoder, HeaderHasOurColoursAndLoopsForever) {
    const Encoded e = encode({blank()});
    EXPECT_EQ(e.gif.version, "GIF89a");
    EXPECT_EQ(e.gif.width, kW);
    EXPECT_EQ(e.gif.height, kH);
    EXPECT_TRUE(e.gif.loopsForever);
    ASSERT_EQ(e.gif.palette.size(), 16u);
    // Pixels are indices into this table, so the order of the colours matters as much as their
    // values.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(e.gif.palette[i], kPalette[i]) << "colour " << i;
}

// The pixel-aspect byte of the logical screen, as giflib reads it back.
int aspectByte(const std::vector<std::uint8_t>& bytes) {
    struct Reader {
        const std::vector<std::uint8_t>* bytes;
        std::size_t at = 0;
    } reader{&bytes};
    // giflib takes a plain function pointer, so the lambda captures nothing and finds its Reader
    // through UserData. At the end of the bytes it returns a short count, which giflib takes as
    // the end of the input.
    auto read = [](GifFileType* gif, GifByteType* into, int n) {
        auto* r = static_cast<Reader*>(gif->UserData);
        const std::size_t count = std::min(static_cast<std::size_t>(n), r->bytes->size() - r->at);
        std::memcpy(into, r->bytes->data() + r->at, count);
        r->at += count;
        return static_cast<int>(count);
    };
    int code = 0;
    GifFileType* gif = DGifOpen(&reader, read, &code);
    // No expected aspect is negative, so an unreadable file fails the comparison in the test.
    if (!gif) return -1;
    // Opening has already read the screen descriptor, so no frame need be decoded. The value is
    // copied first because closing frees gif.
    const int aspect = gif->AspectByte;
    DGifCloseFile(gif, &code);
    return aspect;
}

TEST(GifEncoder, OnlyTheEgaScreenCarriesItsPixelAspect) {
    struct Case {
        int width, height, aspect;
    };
    // 32: pixels (32 + 15) / 64 as wide as tall, a 640x350 screen shown at 4:3.
    const Case cases[] = {{640, 350, 32}, {640, 480, 0}, {kW, kH, 0}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes;
        GifEncoder encoder(c.width, c.height, [&](const std::uint8_t* d, std::size_t n) {
            bytes.insert(bytes.end(), d, d + n);
            return true;
        });
        const Screen screen(static_cast<std::size_t>(c.width) * c.height, 0);
        ASSERT_TRUE(encoder.addFrame(screen.data(), 4)) << encoder.error();
        ASSERT_TRUE(encoder.finish()) << encoder.error();
        EXPECT_EQ(aspectByte(bytes), c.aspect) << c.width << "x" << c.height;
        // The aspect byte follows 6 bytes of signature, 2 of width, 2 of height, 1 of flags and 1
        // of background, which puts it at index 12. The size check guards that access.
        ASSERT_GT(bytes.size(), 12u);
        EXPECT_EQ(bytes[12], c.aspect) << "the screen descriptor's last byte";
    }
}

struct Sequence {
    const char* name;
    std::vector<Screen> screens;
};

std::vector<Sequence> sequences() {
    Screen dot = blank();
    put(dot, 5, 7, 12);
    // Two pixels change after dot, but they are opposite corners, so the rectangle around the
    // change is the whole screen.
    Screen corners = dot;
    put(corners, 0, 0, 3);
    put(corners, kW - 1, kH - 1, 9);
    Screen allColours = stripes();
    // Each of these 16 pixels differs from the stripe under it, and together they use all 16
    // colours. No palette entry is left over that could mean "unchanged" in this frame.
    for (int c = 0; c < 16; ++c) put(allColours, c, 20, static_cast<std::uint8_t>((c + 5) % 16));
    Screen moved = stripes();
    // On row 12 the stripes are already 0 at x from 12 to 14, since 12 / 3 + 12 is 16. The erased
    // line thus has unchanged pixels in its middle as well as around it.
    for (int x = 10; x < 30; ++x) put(moved, x, 12, 0);
    Screen full(kW * kH, 14);
    return {
        {"same screen twice", {dot, dot}},
        {"one pixel, then the corners", {blank(), dot, corners}},
        {"a change back to the first", {dot, corners, dot}},
        {"every colour among the changes", {stripes(), allColours}},
        {"a line erased over a busy background", {stripes(), moved, stripes()}},
        {"everything changes", {blank(), full, blank()}},
    };
}

TEST(GifEncoder, EveryFrameComposesToItsScreen) {
    for (const Sequence& seq : sequences()) {
        SCOPED_TRACE(seq.name);
        const Encoded e = encode(seq.screens);
        // One frame for each screen, even when nothing changed. The assertion also guards the
        // indexing below.
        ASSERT_EQ(e.gif.frames.size(), seq.screens.size());
        for (std::size_t i = 0; i < seq.screens.size(); ++i) {
            EXPECT_EQ(e.gif.frames[i].screen, seq.screens[i]) << "frame " << i;
            EXPECT_EQ(e.gif.frames[i].disposal, 1) << "frame " << i;  // left in place
        }
    }
}

TEST(GifEncoder, NoiseThatFillsTheCodeTableManyTimesComesBackExact) {
    const int w = 320, h = 200;
    std::vector<Screen> screens(2, Screen(w * h));
    std::uint32_t state = 4660;
    for (Screen& s : screens) {
        for (std::uint8_t& p : s) {
            // A fixed seed and wrapping unsigned arithmetic give the same noise on each run. The
            // colour is taken from bit 16 upwards because the low bits of such a generator repeat
            // after short periods.
            state = state * 1103515245u + 12345u;
            p = static_cast<std::uint8_t>((state >> 16) % 16);
        }
    }
    std::vector<std::uint8_t> bytes;
    GifEncoder encoder(w, h, [&](const std::uint8_t* d, std::size_t n) {
        bytes.insert(bytes.end(), d, d + n);
        return true;
    });
    for (const Screen& s : screens) ASSERT_TRUE(encoder.addFrame(s.data(), 2)) << encoder.error();
    ASSERT_TRUE(encoder.finish()) << encoder.error();
    DecodedGif gif;
    std::string why;
    ASSERT_TRUE(testing::decodeGif(bytes, gif, why)) << why;
    ASSERT_EQ(gif.frames.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_TRUE(gif.frames[i].screen == screens[i]) << "frame " << i;
}

TEST(GifEncoder, LaterFramesHoldOnlyTheChangedRectangle) {
    Screen a = stripes();
    Screen b = a;
    // Adding 1 modulo 16 makes sure that the pixel really changes, whatever the stripe's colour
    // there.
    put(b, 3, 4, static_cast<std::uint8_t>((a[4 * kW + 3] + 1) % 16));
    put(b, 10, 7, static_cast<std::uint8_t>((a[7 * kW + 10] + 1) % 16));
    const Encoded e = encode({a, b, b});
    ASSERT_EQ(e.gif.frames.size(), 3u);
    const testing::GifFrame& first = e.gif.frames[0];
    EXPECT_EQ(first.width * first.height, kW * kH);
    EXPECT_EQ(first.transparent, -1);
    const testing::GifFrame& changed = e.gif.frames[1];
    EXPECT_EQ(changed.left, 3);
    EXPECT_EQ(changed.top, 4);
    // The changes are at (3, 4) and (10, 7), both included: 10 - 3 + 1 is 8 wide and 7 - 4 + 1 is
    // 4 high.
    EXPECT_EQ(changed.width, 8);
    EXPECT_EQ(changed.height, 4);
    const testing::GifFrame& unchanged = e.gif.frames[2];
    // The third screen equals the second, but its delay still needs a frame to carry it; a single
    // pixel is enough.
    EXPECT_EQ(unchanged.width * unchanged.height, 1);
}

TEST(GifEncoder, TransparencyOnlyWhereItPays) {
    // Over stripes, two changed pixels are cheaper among transparent ones;
    // over black, black is as cheap as transparent and needs no second symbol.
    Screen busy = stripes();
    Screen busyChanged = busy;
    put(busyChanged, 2, 2, static_cast<std::uint8_t>((busy[2 * kW + 2] + 1) % 16));
    put(busyChanged, 30, 20, static_cast<std::uint8_t>((busy[20 * kW + 30] + 1) % 16));
    const Encoded overBusy = encode({busy, busyChanged});
    const int t = overBusy.gif.frames[1].transparent;
    EXPECT_GE(t, 0);
    // The transparent index must not be the colour of a changed pixel, or that pixel would keep
    // its old colour. Here the changed pixels become 3 and 15.
    EXPECT_NE(t, busyChanged[2 * kW + 2]);
    EXPECT_NE(t, busyChanged[20 * kW + 30]);

    Screen dots = blank();
    put(dots, 2, 2, 7);
    put(dots, 30, 20, 7);
    const Encoded overBlack = encode({blank(), dots});
    EXPECT_EQ(overBlack.gif.frames[1].transparent, -1);
}

TEST(GifEncoder, DelaysAreWrittenAsGiven) {
    // 65535 is the most that a GIF frame's 16-bit delay field can hold.
    const Encoded e = encode({blank(), stripes()}, 65535);
    for (const testing::GifFrame& f : e.gif.frames) EXPECT_EQ(f.delayCs, 65535);
}

TEST(GifEncoder, AFailingSinkStopsItWithAReason) {
    // The limits make the sink fail at different stages. 0 refuses the first byte, 40 cannot hold
    // the 13 bytes of header and screen descriptor plus 48 of palette, and 400 has room for those
    // 61 but not for the whole recording.
    for (std::size_t room : {std::size_t{0}, std::size_t{40}, std::size_t{400}}) {
        SCOPED_TRACE(room);
        std::size_t taken = 0;
        GifEncoder encoder(kW, kH, [&](const std::uint8_t*, std::size_t n) {
            if (taken + n > room) return false;
            taken += n;
            return true;
        });
        bool ok = encoder.ok();
        const Screen s = stripes();
        // The failure may surface on construction, in a frame or in finish, so each step runs only
        // while the earlier ones succeeded.
        for (int i = 0; i < 20 && ok; ++i) ok = encoder.addFrame(s.data(), 3);
        if (ok) ok = encoder.finish();
        EXPECT_FALSE(ok);
        EXPECT_FALSE(encoder.ok());
        EXPECT_FALSE(encoder.error().empty());
        // The failure is lasting: a later frame is refused as well.
        EXPECT_FALSE(encoder.addFrame(s.data(), 3));
    }
}

using std::chrono::milliseconds;

TEST(DelayRounder, FramesOf25msAlternateAndKeepTime) {
    DelayRounder r;
    std::vector<std::int64_t> delays;
    // next takes the time since the start, not the frame's length. A frame is 2.5 hundredths: if
    // the first is written as 3, the second gets 2 to reach 5. In all, 400 frames of 25 ms are
    // 1000 hundredths.
    for (int k = 1; k <= 400; ++k) delays.push_back(r.next(milliseconds(25 * k)));
    for (std::int64_t d : delays) EXPECT_TRUE(d == 2 || d == 3) << d;
    for (std::size_t k = 1; k < delays.size(); ++k) EXPECT_NE(delays[k], delays[k - 1]) << "at " << k;
    EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), std::int64_t{0}), 1000);
}

TEST(DelayRounder, ShortFramesGetTheMinimumAndLaterFramesPayItBack) {
    DelayRounder r;
    // Three instant screens, then 10 ms ones, then a long one.
    EXPECT_EQ(r.next(milliseconds(0)), kMinDelayCs);
    EXPECT_EQ(r.next(milliseconds(0)), kMinDelayCs);
    EXPECT_EQ(r.next(milliseconds(0)), kMinDelayCs);
    // By now 6 hundredths are written and the time due is 1 to 10, while the minimum raises the
    // total to 26. It stays ahead of the clock, so each of these frames gets the minimum.
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(r.next(milliseconds(10 * k)), kMinDelayCs);
    // One second is 100 hundredths. The 13 frames before took 2 each, 26 in all, so this one gets
    // 74 and the total is right again.
    EXPECT_EQ(r.next(milliseconds(1000)), 100 - 26);
    EXPECT_EQ(r.written(), 100);
}

TEST(DelayRounder, TotalIsRightWithin5msForUnevenFrames) {
    DelayRounder r;
    std::chrono::nanoseconds t{0};
    for (int k = 0; k < 1000; ++k) {
        // Lengths from 24 ms to just under 33 ms, uneven but the same on every run. All exceed the
        // 20 ms minimum, so rounding is the sole source of error.
        t += std::chrono::microseconds(24'000 + (k * 7919) % 9'000);
        r.next(t);
        // Both sides are in nanoseconds, a hundredth being 10,000,000. The bound is half a
        // hundredth and is checked after every frame, so the error may not build up.
        EXPECT_LE(std::abs(r.written() * 10'000'000 - t.count()), 5'000'000) << "after frame " << k;
    }
}

TEST(SplitDelay, LongDelaysFitGifFramesWithNoRestUnderTheMinimum) {
    struct Case {
        std::int64_t total;
        std::vector<int> parts;
    };
    // 65536 is the telling case: a full 65535 would leave 1, under the minimum of 2, so the first
    // part is cut to 65533 and 3 remain. For 65537 the full part leaves 2, which is allowed.
    const Case cases[] = {
        {2, {2}}, {65535, {65535}}, {65536, {65533, 3}}, {65537, {65535, 2}}, {200000, {65535, 65535, 65535, 3395}},
    };
    for (const Case& c : cases) {
        std::vector<int> parts;
        for (std::int64_t left = c.total; left > 0;) {
            const int part = splitDelay(left);
            parts.push_back(part);
            left -= part;
        }
        EXPECT_EQ(parts, c.parts) << c.total;
    }
}

}  // namespace
}  // namespace demo3d::outputs
