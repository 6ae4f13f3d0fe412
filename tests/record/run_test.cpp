// The program itself recording headless runs: what it writes must play the run
// exactly as captured, last as long, and survive being cut short.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/record/gifread.h"
#include "tests/record/tempdir.h"

namespace demo3d::testing {
namespace {

struct Result {
    int status = -1;  // exit status, or 128 + the signal
    std::string err;
};

// Starts the program without waiting, so a caller can signal it while it runs; the returned pid
// must go to `finish`, which reaps it. Standard output is dropped and stderr goes to `errPath`. If
// the exec fails the child leaves through `_exit` with 127, which skips the test process's exit
// handlers and buffered output that fork copied.
pid_t start(const std::vector<std::string>& args, const std::string& errPath, rlim_t fileLimit = 0) {
    std::vector<std::string> argv = {DEMO3D_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, 1);
        ::dup2(err, 2);
        // Zero means no limit. A limit set here outlasts the exec and holds for every file the
        // program writes, its stderr included.
        if (fileLimit > 0) {
            struct rlimit limit{fileLimit, fileLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // These pointers lead into the strings of `argv`, which must stay unchanged until the
        // exec.
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        // execv finds the end of the arguments by this null pointer.
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    return pid;
}

// Blocks until the child ends, with no time limit, and reads its stderr only then, when the text
// is complete.
Result finish(pid_t pid, const std::string& errPath) {
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    Result r;
    // Uses the shell's numbering, so SIGTERM, 15, gives 143. A program that catches the signal and
    // exits with 143 looks the same as one killed by it; the SIGTERM test tells them apart by the
    // GIF left behind.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    std::ifstream in(errPath);
    std::stringstream text;
    text << in.rdbuf();
    r.err = text.str();
    return r;
}

// stderr goes beside, not into, the directory a test looks at.
Result run(const std::vector<std::string>& args, rlim_t fileLimit = 0) {
    // Lives until `finish` has read the file back, and is removed on return.
    TempDir errDir;
    const std::string errPath = errDir.file("stderr");
    return finish(start(args, errPath, fileLimit), errPath);
}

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
        const long mid = c.frames / 2 + 1;
        std::vector<std::string> args = {"--backend", "headless", "--seed", "4660", "--frames",
                                         std::to_string(c.frames), "--record", gifPath};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // The number is both the frame's index in the GIF and its place in the run: 0 for the
        // title, k for animation frame k, and one past the last for the closing page.
        const std::vector<std::pair<std::string, long>> captures = {
            {"title", 0}, {"1", 1}, {std::to_string(mid), mid}, {std::to_string(c.frames), c.frames},
            {"final", c.frames + 1}};
        for (const auto& [when, index] : captures) args.push_back("--capture=" + when + "=" + dir.file(when + ".png"));

        const Result r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        DecodedGif gif;
        std::string why;
        ASSERT_TRUE(decodeGifFile(gifPath, gif, why)) << why;
        EXPECT_EQ(gif.width, 640);
        EXPECT_EQ(gif.height, c.height);
        // Guards the indexing below, where the closing page is read at `frames` + 1.
        ASSERT_EQ(static_cast<long>(gif.frames.size()), c.frames + 2);
        for (const auto& [when, index] : captures) {
            // Filled in by the reader. Left at zero, they fail the size check before any pixels
            // are compared.
            int w = 0, h = 0;
            const std::vector<std::uint8_t> png = readPngColours(dir.file(when + ".png"), w, h);
            ASSERT_EQ(w * h, gif.width * gif.height) << when;
            EXPECT_TRUE(png == gif.frames[index].screen) << "frame " << index << " differs from capture " << when;
        }
        // The second case lasts 75 * 25 + 2 * 500 = 2875 ms, which falls between two hundredths,
        // hence the slack of one.
        EXPECT_NEAR(gif.totalCs() * 10.0, c.expectMs, 10.0);
        for (const GifFrame& f : gif.frames) EXPECT_GE(f.delayCs, 2);
    }
}

TEST(RecordRun, SigtermLeavesACompleteGif) {
    TempDir dir;
    // Kept apart from `dir`, whose listing must hold nothing but the GIF at the end.
    TempDir errDir;
    const std::string gifPath = dir.file("long.gif");
    const pid_t pid = start({"--backend", "headless", "--seed", "4660", "--frames", "1000000", "--record", gifPath},
                            errDir.file("stderr"));
    // Wait until the temporary file has had its first buffer written out.
    bool writing = false;
    // At most 600 rounds with a pause of 50 ms, about 30 seconds. Every name in the directory is
    // tried, so the test need not know what the temporary file is called; one that vanishes
    // between listing and stat is just passed over.
    for (int i = 0; i < 600 && !writing; ++i) {
        for (const std::string& name : dir.names()) {
            struct stat st{};
            if (::stat(dir.file(name).c_str(), &st) == 0 && st.st_size > 100'000) writing = true;
        }
        if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGTERM);
    // The child is reaped before the first ASSERT, which would otherwise return from the test and
    // leave it behind.
    const Result r = finish(pid, errDir.file("stderr"));
    ASSERT_TRUE(writing) << "the recording never grew";
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"long.gif"});
    DecodedGif gif;
    std::string why;
    ASSERT_TRUE(decodeGifFile(gifPath, gif, why)) << why;
    // Decoding alone would accept a GIF of a few frames; this asks that what was recorded before
    // the signal is kept.
    EXPECT_GT(gif.frames.size(), 20u);
}

TEST(RecordRun, UnwritablePathsStopItBeforeItStarts) {
    TempDir dir;
    // One path lies in a directory that does not exist, the other is made from an empty file name.
    // Both must be refused with status 2 and nothing created.
    const std::string cases[] = {dir.file("no/such/dir/run.gif"), dir.file("")};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        const Result r = run({"--backend", "headless", "--frames", "10", "--record", path});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("demo3d: cannot record: ", 0), 0u) << r.err;
        EXPECT_TRUE(dir.names().empty());
    }
}

TEST(RecordRun, BadPageHoldsAreRefused) {
    // 61 and -1 are numbers but out of range; the others are not in the plain decimal form, such
    // as 0.5, that the option takes.
    for (const char* hold : {"61", "-1", "1e3", "x", "1.", ".5", "0.5s"}) {
        const Result r = run({"--backend", "headless", "--frames", "10", "--page-hold", hold});
        EXPECT_EQ(r.status, 2) << hold;
        EXPECT_NE(r.err.find("--page-hold"), std::string::npos) << r.err;
    }
}

TEST(RecordRun, AFullDeviceIsReportedAndLeftAsItWas) {
    struct stat st{};
    // Skips where the device is missing or is not a character device, as the expected error comes
    // from the device itself.
    if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full here";
    const Result r = run({"--backend", "headless", "--frames", "50", "--record", "/dev/full"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("demo3d: recording failed: /dev/full: No space left on device"), std::string::npos) << r.err;
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    // Still a character device, so the run neither replaced it with a regular file nor removed it.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(RecordRun, AWriteThatFailsLaterLeavesNoFile) {
    TempDir dir;
    const std::string gifPath = dir.file("big.gif");
    // A file size limit fails the writes as a full disk would, part way through.
    const Result r =
        run({"--backend", "headless", "--seed", "4660", "--frames", "2000", "--record", gifPath}, 200'000);
    // Status 3 means the run began and the recording failed. Going over the limit also raises
    // SIGXFSZ, and death by that signal would show here as 128 plus its number.
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("demo3d: recording failed: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace demo3d::testing
