// The recording observer driven by hand: which screens become frames, how
// long each is shown, and where the file is while the run goes on.
#include "outputs/gif/recorder.h"

#include <gtest/gtest.h>

#include "tests/support/gifread.h"
#include "tests/support/tempdir.h"

namespace demo3d::outputs {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Only one pixel is lit, at column `x` of row 10, so calls with a different `x` give pictures that
// differ.
display::Framebuffer screenWith(int x, std::uint8_t colour) {
    display::Framebuffer fb(64, 48);
    fb.set(x, 10, colour);
    return fb;
}

// Delays come back in hundredths of a second, GIF's own unit. The decode is checked with EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value.
std::vector<int> delaysOf(const std::string& path) {
    testing::DecodedGif gif;
    std::string why;
    EXPECT_TRUE(testing::decodeGifFile(path, gif, why)) << why;
    std::vector<int> delays;
    for (const testing::GifFrame& f : gif.frames) delays.push_back(f.delayCs);
    return delays;
}

// Each page takes the fixed 1500 ms hold, 150 hundredths. Frames start at 0, 25, 50 and 75 ms and
// the last ends at 100, so their ends round to 3, 5, 8 and 10 hundredths. The delays are the
// differences, 3, 2, 3, 2, which add up to exactly 100 ms; rounding each 25 ms alone would drift.
TEST(GifRecorder, PagesAreHeldAndFramesFollowTheClock) {
    testing::TempDir dir;
    const std::string path = dir.file("run.gif");
    GifRecorder rec(path, milliseconds(1500));
    std::string why;
    ASSERT_TRUE(rec.prepare(why)) << why;

    rec.shown(screenWith(1, 15), display::Phase::title, 0, milliseconds(0));
    for (int k = 1; k <= 4; ++k)
        rec.shown(screenWith(k + 1, 14), display::Phase::animation, k, milliseconds(25 * (k - 1)));
    rec.shown(screenWith(9, 11), display::Phase::closing, 0, milliseconds(100));
    // Until it is finished, the file is in no folder at all.
    EXPECT_TRUE(dir.names().empty());
    rec.finish(milliseconds(100));

    EXPECT_TRUE(rec.problems(false).empty());
    EXPECT_EQ(dir.names(), std::vector<std::string>{"run.gif"});
    EXPECT_EQ(delaysOf(path), (std::vector<int>{150, 3, 2, 3, 2, 150}));
}

// With a hold of zero the pages are timed by the clock too, counted from the first screen. Ends at
// 2345, 2372 and 2400 ms round to 235, 237 and 240, giving delays of 235, 2 and 3. The closing
// page's 120000 hundredths exceed the 16-bit delay field, so it is split into 65535 + 54465: four
// screens, five GIF frames.
TEST(GifRecorder, OnARealClockPagesLastAsLongAsTheyWaited) {
    testing::TempDir dir;
    const std::string path = dir.file("real.gif");
    GifRecorder rec(path, seconds(0));
    std::string why;
    ASSERT_TRUE(rec.prepare(why)) << why;
    const auto start = seconds(5000);  // a monotonic clock starts anywhere
    rec.shown(screenWith(1, 15), display::Phase::title, 0, start);
    rec.shown(screenWith(2, 14), display::Phase::animation, 1, start + milliseconds(2345));
    rec.shown(screenWith(3, 14), display::Phase::animation, 2, start + milliseconds(2372));
    // Left up for twenty minutes: more than one GIF frame can hold.
    rec.shown(screenWith(4, 11), display::Phase::closing, 0, start + milliseconds(2400));
    rec.finish(start + milliseconds(2400) + seconds(1200));
    EXPECT_TRUE(rec.problems(false).empty());
    EXPECT_EQ(delaysOf(path), (std::vector<int>{235, 2, 3, 65535, 54465}));
}

TEST(GifRecorder, ARunThatShowedNothingLeavesNoFile) {
    testing::TempDir dir;
    GifRecorder rec(dir.file("none.gif"), seconds(3));
    std::string why;
    ASSERT_TRUE(rec.prepare(why)) << why;
    // Finishing with no screen shown must give exactly one problem, and no empty GIF.
    rec.finish(seconds(0));
    ASSERT_EQ(rec.problems(false).size(), 1u);
    EXPECT_NE(rec.problems(false)[0].what.find("before anything was shown"), std::string::npos)
        << rec.problems(false)[0].what;
    EXPECT_TRUE(dir.names().empty());
}

TEST(GifRecorder, WithoutFinishTheTemporaryFileGoesWithIt) {
    testing::TempDir dir;
    {
        GifRecorder rec(dir.file("cut.gif"), seconds(3));
        std::string why;
        ASSERT_TRUE(rec.prepare(why)) << why;
        rec.shown(screenWith(1, 15), display::Phase::title, 0, seconds(0));
        // A recording not yet finished already counts as a problem. The inner scope then destroys
        // the recorder, so the directory is looked at after its cleanup.
        EXPECT_EQ(rec.problems(false).size(), 1u);
    }
    EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace demo3d::outputs
