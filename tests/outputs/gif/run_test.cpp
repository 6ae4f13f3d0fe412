// The program itself recording headless runs: what it writes must play the run
// exactly as captured, last as long, and survive being cut short.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/gifread.h"
#include "tests/support/png.h"

namespace demo3d::testing {
namespace {

// `extra` is appended to the common arguments. `expectMs` is 25 ms a frame plus both page holds:
// 120 * 25 + 2 * 3000 = 9000 for the first case.
struct RunCase {
    const char* name;
    std::vector<std::string> extra;
    long frames;
    int height;
    long expectMs;
};

TEST(RecordRun, FramesMatchTheCapturesAndTheDurationTheRun) {
    const RunCase cases[] = {
        {"VGA, pages held 3 s", {}, 120, 480, 120 * 25 + 2 * 3000},
        {"EGA, pages held half a second", {"--ega", "--page-hold", "0.5"}, 75, 350, 75 * 25 + 2 * 500},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string gifPath = dir.file("run.gif");
        // A frame just past the middle: 61 of 120, or 38 of 75.
        const long mid = c.frames / 2 + 1;
        std::vector<std::string> args = {
            "--backend", "headless", "--seed", "4660", "--frames", std::to_string(c.frames), "--record", gifPath};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // Each capture's name on the command line is paired with its place in the GIF. The title
        // page is frame 0, so animation frame k sits at index k and the closing page at `frames` +
        // 1.
        const std::vector<std::pair<std::string, long>> captures = {{"title", 0},
                                                                    {"1", 1},
                                                                    {std::to_string(mid), mid},
                                                                    {std::to_string(c.frames), c.frames},
                                                                    {"final", c.frames + 1}};
        for (const auto& [when, index] : captures) args.push_back("--capture=" + when + "=" + dir.file(when + ".png"));

        const ProgramOutput r = runProgram(args);
        ASSERT_EQ(r.status, 0) << r.err;
        DecodedGif gif;
        std::string why;
        ASSERT_TRUE(decodeGifFile(gifPath, gif, why)) << why;
        EXPECT_EQ(gif.width, 640);
        EXPECT_EQ(gif.height, c.height);
        // The two pages add two to the count, 122 for 120 frames. This has to be an ASSERT,
        // because the loop below indexes `gif.frames` up to `frames` + 1.
        ASSERT_EQ(static_cast<long>(gif.frames.size()), c.frames + 2);
        for (const auto& [when, index] : captures) {
            const auto png = readPng(dir.file(when + ".png"));
            ASSERT_TRUE(png) << when;
            ASSERT_EQ(png->width * png->height, gif.width * gif.height) << when;
            // Compared inside EXPECT_TRUE, so a mismatch prints the frame and capture names and
            // not hundreds of thousands of pixel values.
            EXPECT_TRUE(png->indices == gif.frames[index].screen)
                << "frame " << index << " differs from capture " << when;
        }
        // Hundredths times ten are milliseconds. The slack of 10 ms is one GIF time unit: the EGA
        // run lasts 2875 ms, which no whole number of hundredths can give.
        EXPECT_NEAR(gif.totalCs() * 10.0, c.expectMs, 10.0);
        // A 25 ms frame becomes 2 or 3 hundredths. Many viewers replace shorter delays with a much
        // longer one, which would slow the playback.
        for (const GifFrame& f : gif.frames) EXPECT_GE(f.delayCs, 2);

        // 640x350 says it is shown at 4:3: the GIF's pixel-aspect byte, the PNGs' pHYs (48 to 35, no unit).
        const bool ega = c.height == 350;
        const std::string bytes = readFile(gifPath);
        ASSERT_GT(bytes.size(), 12u);
        // Byte 12 ends the GIF's screen descriptor. A value N there means a pixel width to height
        // of (N + 15) / 64, so 32 gives 47/64, about 0.734, the nearest step to the wanted 35/48,
        // about 0.729. Zero means no aspect is given.
        EXPECT_EQ(static_cast<unsigned char>(bytes[12]), ega ? 32 : 0);
        // The chunk's length 9, its name, 48 and 35 as big-endian 32-bit numbers, and unit 0. The
        // explicit size of 17 is needed because the text holds zero bytes, at the first of which
        // the string would otherwise end.
        const std::string phys("\0\0\0\x09pHYs\0\0\0\x30\0\0\0\x23\0", 17);
        for (const auto& [when, index] : captures) {
            const std::string png = readFile(dir.file(when + ".png"));
            EXPECT_EQ(png.find(phys) != std::string::npos, ega) << when;
            // Looks for the bare name as well, so a VGA capture carrying a pHYs chunk with other
            // values also fails.
            EXPECT_EQ(png.find("pHYs") != std::string::npos, ega) << when;
        }
    }
}

TEST(RecordRun, WithoutPagesOnlyTheFrames) {
    TempDir dir;
    const ProgramOutput r = runProgram(
        {"--backend", "headless", "--seed", "4660", "--frames", "60", "--no-pages", "--record", dir.file("run.gif")});
    ASSERT_EQ(r.status, 0) << r.err;
    DecodedGif gif;
    std::string why;
    ASSERT_TRUE(decodeGifFile(dir.file("run.gif"), gif, why)) << why;
    EXPECT_EQ(gif.frames.size(), 60u);
    // 60 frames of 25 ms are 1500 ms, with no page time added.
    EXPECT_NEAR(gif.totalCs() * 10.0, 60 * 25, 10.0);
}

TEST(RecordRun, SigtermLeavesACompleteGif) {
    TempDir dir;
    const std::string gifPath = dir.file("long.gif");
    // A million frames of 25 ms are nearly seven hours of playing time, so the signal is meant to
    // land in the middle of the run.
    Child child({programPath(), "--backend", "headless", "--seed", "4660", "--frames", "1000000", "--record", gifPath});
    // Wait until the file, not yet in place, has had its first buffers written out.
    const bool writing =
        waitUntil([&] { return largestOpenFile(child.pid(), dir.path()) > 100'000; }, std::chrono::seconds(30));
    // Sent and waited for before `writing` is asserted, so a recording that never grew still has
    // its child told to stop.
    child.signal(SIGTERM);
    const auto status = child.waitExit(std::chrono::seconds(30));
    ASSERT_TRUE(writing) << "the recording never grew";
    EXPECT_EQ(status, 128 + SIGTERM) << child.err();
    // Just the final name may be there: the cut run puts its GIF in place and leaves no temporary
    // file beside it.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"long.gif"});
    DecodedGif gif;
    std::string why;
    ASSERT_TRUE(decodeGifFile(gifPath, gif, why)) << why;
    EXPECT_GT(gif.frames.size(), 20u);
}

TEST(RecordRun, UnwritablePathsStopItBeforeItStarts) {
    TempDir dir;
    const std::string cases[] = {dir.file("no/such/dir/run.gif"), dir.file("")};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        const ProgramOutput r = runProgram({"--backend", "headless", "--frames", "10", "--record", path});
        EXPECT_EQ(r.status, 2);
        // `rfind` with position 0 tests that the message starts with this text. Status 2 marks a
        // refusal up front; a recording that fails while running gives 3.
        EXPECT_EQ(r.err.rfind("demo3d: cannot record: ", 0), 0u) << r.err;
        EXPECT_TRUE(dir.names().empty());
    }
}

TEST(RecordRun, BadPageHoldsAreRefused) {
    // Out of range, signed, with an exponent, not a number, lacking digits on one side of the
    // point, or followed by a unit: each must exit with 2 and name the option.
    for (const char* hold : {"61", "-1", "1e3", "x", "1.", ".5", "0.5s"}) {
        const ProgramOutput r = runProgram({"--backend", "headless", "--frames", "10", "--page-hold", hold});
        EXPECT_EQ(r.status, 2) << hold;
        EXPECT_NE(r.err.find("--page-hold"), std::string::npos) << r.err;
    }
}

TEST(RecordRun, AFullDeviceIsReportedAndLeftAsItWas) {
    struct stat st {};
    if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full here";
    const ProgramOutput r = runProgram({"--backend", "headless", "--frames", "50", "--record", "/dev/full"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("demo3d: recording failed: /dev/full: No space left on device"), std::string::npos) << r.err;
    // Looked up again after the run, since putting a finished file in place by renaming, or
    // removing a failed one, would have destroyed the device node.
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(RecordRun, AWriteThatFailsLaterLeavesNoFile) {
    TempDir dir;
    const std::string gifPath = dir.file("big.gif");
    // A file size limit fails the writes as a full disk would, part way through.
    ChildSetup limited;
    // In bytes. Crossing the limit also raises SIGXFSZ, which kills a process by default, so
    // status 3 with "File too large" shows that the program outlived the signal and reported the
    // failed write.
    limited.fileSizeLimit = 200'000;
    const ProgramOutput r =
        runProgram({"--backend", "headless", "--seed", "4660", "--frames", "2000", "--record", gifPath}, limited);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("demo3d: recording failed: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace demo3d::testing
