// Output files under hostile conditions: full devices and file systems, a size
// limit, pipes with no reader or one that goes, links, a folder taken away.
// Each is reported with its reason, and nothing half-written is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/gifread.h"
#include "tests/support/png.h"
#include "tests/support/tempdir.h"

namespace demo3d::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kRun = "--backend headless --seed 4660 --frames 300 ";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(OutputFaults, WritesThatFailAreReportedWithTheirReason) {
    struct Case {
        const char* name;
        std::string args;
        long sizeLimit;
        const char* said;
    } cases[] = {
        {"capture to a full device", "--capture final=/dev/full", 0, "capture final failed: /dev/full: No space left"},
        {"recording to a full device", "--record /dev/full", 0, "recording failed: /dev/full: No space left"},
        {"capture over a size limit", "--capture final=u.png", 2048, "capture final failed: u.png: File too large"},
        {"recording over a size limit", "--record u.gif", 100'000, "recording failed: u.gif: File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ChildSetup setup;
        setup.dir = dir.path();
        setup.fileSizeLimit = c.sizeLimit;
        const ProgramOutput r = runProgram(words(kRun + c.args), setup);
        EXPECT_EQ(r.status, 3);
        EXPECT_TRUE(contains(r.err, c.said)) << r.err;
        EXPECT_FALSE(contains(r.err, "libpng")) << r.err;
        EXPECT_TRUE(dir.names().empty());
    }
}

TEST(OutputFaults, APipeClosedEarlyIsAFailedWriteNotADeath) {
    if (!installed("bash") || !installed("head")) GTEST_SKIP() << "bash and head are needed";
    struct Case {
        const char* output;
        const char* reader;
    } cases[] = {
        // The reader goes after ten bytes; a capture fits the pipe whole, so
        // its reader is gone before it comes.
        {"--record /dev/stdout", "head -c 10 > /dev/null"},
        {"--capture final=/dev/stdout", "{ exec <&-; sleep 2; }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        // The program's own status, not the pipeline's.
        const std::string line = std::string("\"$0\" --backend headless --frames 3000 ") + c.output + " | " + c.reader +
                                 "; exit ${PIPESTATUS[0]}";
        Child child({"bash", "-c", line, programPath()});
        EXPECT_EQ(child.waitExit(30s), 3) << child.err();
        EXPECT_TRUE(contains(child.err(), "/dev/stdout: Broken pipe")) << child.err();
    }
}

TEST(OutputFaults, AFullSmallFileSystemLeavesNothing) {
    if (!installed("unshare") || ::geteuid() != 0) GTEST_SKIP() << "needs root and unshare to mount a tmpfs";
    TempDir dir;
    // In a mount namespace of its own, so the file system goes with the process.
    const std::string script =
        "mount -t tmpfs -o size=64k demo3d-test \"$1\" || exit 99; cd \"$1\"; "
        "\"$2\" --backend headless --seed 4660 --frames 2000 --record r.gif --capture final=f.png; s=$?; "
        "ls -A; exit $s";
    Child child({"unshare", "-m", "sh", "-c", script, "sh", dir.path(), programPath()});
    const auto status = child.waitExit(60s);
    if (status == 99) GTEST_SKIP() << "no tmpfs can be mounted here: " << child.err();
    EXPECT_EQ(status, 3) << child.err();
    EXPECT_TRUE(contains(child.err(), "recording failed: r.gif: No space left on device")) << child.err();
    // The capture fits; the recording that did not is not there at all.
    EXPECT_EQ(child.out(), "f.png\n");
}

TEST(OutputFaults, AFolderMadeReadOnlyMidRunLeavesNoTemporaryFile) {
    TempDir top;
    const std::string dir = top.file("out");
    fs::create_directory(dir);
    ChildSetup setup;
    setup.dir = dir;
    std::string program = programPath();
    // Root writes into any folder: the run is a user's, with a copy of the
    // program that user can reach (the build may lie in a folder only root can).
    if (::geteuid() == 0) {
        setup.user = 65534;
        ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
        ::chmod(top.path().c_str(), 0755);
        program = top.file("demo3d");
        fs::copy_file(programPath(), program);
        fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    }
    Child child(words(program + " --backend headless --seed 4660 --frames 1000000000 --record x.gif"), setup);
    ASSERT_TRUE(waitUntil([&] { return largestOpenFile(child.pid(), dir) > 100'000; }, 30s)) << child.err();
    ::chmod(dir.c_str(), 0555);
    child.signal(SIGTERM);
    EXPECT_EQ(child.waitExit(30s), 143);
    EXPECT_TRUE(contains(child.err(), "recording failed: x.gif: Permission denied")) << child.err();
    ::chmod(dir.c_str(), 0755);
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(OutputFaults, AFifoIsWrittenWhenReadAndRefusedWhenNot) {
    for (const char* output : {"--record p", "--capture title=p"}) {
        SCOPED_TRACE(output);
        TempDir dir;
        ASSERT_EQ(::mkfifo(dir.file("p").c_str(), 0600), 0);
        ChildSetup setup;
        setup.dir = dir.path();
        // Nobody reads it: bad input, at once, not a wait for a reader.
        const auto t0 = std::chrono::steady_clock::now();
        ProgramOutput r = runProgram(words(kRun + output), setup, 10s);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(contains(r.err, "nothing is reading p")) << r.err;
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);

        // A reader copies it out; what came through the pipe reads whole.
        Child reader({"sh", "-c", "cat p > got"}, setup);
        ASSERT_TRUE(waitUntil([&] { return fs::exists(dir.file("got")); }, 10s));
        r = runProgram(words(kRun + output), setup);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(reader.waitExit(10s), 0);
        if (std::string(output) == "--record p") {
            DecodedGif gif;
            std::string why;
            EXPECT_TRUE(decodeGifFile(dir.file("got"), gif, why)) << why;
        } else {
            EXPECT_TRUE(readPng(dir.file("got")));
        }
    }
}

TEST(OutputFaults, ALinkIsFollowedWhetherItsFileExistsOrNot) {
    for (bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "link to a file" : "dangling link");
        TempDir dir;
        fs::create_directory(dir.file("real"));
        if (exists) std::ofstream(dir.file("real/t.png")) << "old";
        fs::create_symlink("real/t.png", dir.file("t.png"));
        const ProgramOutput r = runProgram(words(kRun + "--capture title=" + dir.file("t.png")));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(dir.file("t.png")));
        EXPECT_TRUE(readPng(dir.file("real/t.png")));
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"real", "t.png"}));
    }
    TempDir dir;
    fs::create_symlink("b", dir.file("a"));
    fs::create_symlink("a", dir.file("b"));
    const ProgramOutput r = runProgram(words(kRun + "--record " + dir.file("a")));
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "Too many levels of symbolic links")) << r.err;
}

TEST(OutputFaults, NamesThatCannotBeUsedAreBadInput) {
    TempDir dir;
    fs::create_symlink("a.gif", dir.file("link.gif"));
    struct Case {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--record", ""}, "--record: empty file name"},
        {{"--capture", "title=a.gif", "--record", "a.gif"}, "a.gif: the same file is named for two outputs"},
        {{"--capture", "title=a.png", "--capture", "final=./a.png"}, "./a.png: the same file"},
        {{"--record", "a.gif", "--capture", "final=link.gif"}, "link.gif and a.gif: the same file"},
    };
    ChildSetup setup;
    setup.dir = dir.path();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args = words(kRun);
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramOutput r = runProgram(args, setup);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(contains(r.err, c.said)) << r.err;
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"link.gif"});
    // A device takes any number of writers.
    const ProgramOutput r = runProgram(words(kRun + "--capture title=/dev/null --record /dev/null"), setup);
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace demo3d::testing

namespace demo3d::testing {
namespace {

// Headless, nobody watches: once every output has failed there is nothing left
// to make, and the run stops instead of running on at a full core.
TEST(OutputFaults, ARunWhoseOutputsAllFailedStops) {
    struct Case {
        const char* name;
        std::string args;
        long sizeLimit;
    } cases[] = {
        {"recording to a full device", "--record /dev/full", 0},
        {"recording over a size limit", "--record u.gif", 100'000},
        {"both failed", "--record /dev/full --capture 2=/dev/full", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ChildSetup setup;
        setup.dir = dir.path();
        setup.fileSizeLimit = c.sizeLimit;
        const auto start = std::chrono::steady_clock::now();
        const ProgramOutput r =
            runProgram(words("--backend headless --seed 4660 --frames 1000000000 " + c.args), setup, 20s);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        EXPECT_TRUE(contains(r.err, "recording failed")) << r.err;
        EXPECT_TRUE(dir.names().empty());
    }
    // One output still to make keeps the run going: the capture at frame 20 is written.
    TempDir dir;
    const ProgramOutput r = runProgram(
        words("--backend headless --seed 4660 --frames 20 --record /dev/full --capture 20=" + dir.file("20.png")));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"20.png"});
}

}  // namespace
}  // namespace demo3d::testing
