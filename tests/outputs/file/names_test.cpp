// Names at the file system's limits, through the program: a name the file
// system takes is written, however little room that leaves for a temporary
// name; one it cannot take is bad input, refused before the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "process/quote.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/gifread.h"
#include "tests/support/png.h"
#include "tests/support/tempdir.h"

namespace demo3d::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A relative path of `length` characters in `top`: a file name alone up to
// 256, else folders of 200 characters, made here by descriptor (no path could
// name the deepest), then a file name of what is left.
class Place {
public:
    Place(const TempDir& top, std::size_t length) {
        folder_ = ::open(top.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const std::string part(200, 'd');
        while (length > NAME_MAX + 1 && length > part.size()) {
            ::mkdirat(folder_, part.c_str(), 0755);
            const int inner = ::openat(folder_, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ::close(folder_);
            folder_ = inner;
            arg_ += part + "/";
            length -= part.size() + 1;
        }
        leaf_ = std::string(length, 'f');
        arg_ += leaf_;
    }
    ~Place() { ::close(folder_); }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    const std::string& arg() const { return arg_; }  // as the program is given it, from `top`
    // A short path to the same folder, and the file in it, for this test to look.
    std::string folder() const { return "/proc/self/fd/" + std::to_string(folder_); }
    std::string file() const { return folder() + "/" + leaf_; }
    const std::string& leaf() const { return leaf_; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder())) out.push_back(e.path().filename().string());
        return out;
    }

private:
    int folder_ = -1;
    std::string arg_;
    std::string leaf_;
};

// Whether the program can be run with its files in /proc hidden (see run).
bool canHideProc() {
    if (::geteuid() != 0 || !installed("unshare")) return false;
    Child probe({"unshare", "-m", "sh", "-c", "mount -t tmpfs none /proc/$$/fd"});
    return probe.waitExit(30s) == 0;
}

// The program in `dir`; with `hideProc`, in a mount namespace where its open
// files are missing from /proc, so that an unnamed file cannot be given a name
// and a named temporary is used from the start.
ProgramOutput run(const std::vector<std::string>& args, const std::string& dir, bool hideProc) {
    ChildSetup setup;
    setup.dir = dir;
    if (!hideProc) return runProgram(args, setup);
    // The program is this shell's process after exec.
    const std::string script = "mount -t tmpfs none /proc/$$/fd && exec \"$@\"";
    std::vector<std::string> line = {"unshare", "-m", "sh", "-c", script, "sh", programPath()};
    line.insert(line.end(), args.begin(), args.end());
    return runLine(line, setup);
}

TEST(OutputNames, NamesTheFileSystemTakesAreWrittenAndOthersRefusedAtTheStart) {
    struct Case {
        const char* name;
        std::size_t length;  // of the path given, from the test's folder
        bool old;            // a file of that name is there already
        bool written;
    } cases[] = {
        {"a name of 254 characters", 254, false, true},
        {"a name of 255 characters", 255, false, true},
        {"a name of 255 characters over an old file", 255, true, true},
        {"a name of 256 characters", 256, false, false},
        {"a path one short of PATH_MAX", PATH_MAX - 1, false, true},
        {"a path of PATH_MAX characters", PATH_MAX, false, false},
    };
    struct Output {
        const char* option;
        const char* value;  // before the file name
        const char* refused;
        bool png;
    } outputs[] = {{"--capture", "5=", "cannot write capture: ", true}, {"--record", "", "cannot record: ", false}};
    std::vector<bool> temporaries = {false};
    if (canHideProc()) {
        temporaries.push_back(true);
    } else {
        std::cout << "named temporaries left out: they need root, unshare and a mount namespace\n";
    }
    for (const bool hideProc : temporaries) {
        for (const Output& o : outputs) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", " + o.option + (hideProc ? ", no files in /proc" : ""));
                TempDir dir;
                const Place place(dir, c.length);
                ASSERT_EQ(place.arg().size(), c.length);
                if (c.old) std::ofstream(place.file()) << "old";
                std::vector<std::string> args = words("--backend headless --seed 4660 --frames 5");
                args.push_back(o.option);
                args.push_back(o.value + place.arg());
                const ProgramOutput r = run(args, dir.path(), hideProc);
                if (!c.written) {
                    EXPECT_EQ(r.status, 2);
                    EXPECT_TRUE(contains(r.err, o.refused + process::quote(place.arg()) + ": File name too long"))
                        << r.err.substr(0, 400);
                    EXPECT_TRUE(place.names().empty());
                    continue;
                }
                EXPECT_EQ(r.status, 0) << r.err.substr(0, 400);
                EXPECT_EQ(place.names(), std::vector<std::string>{place.leaf()});
                if (o.png) {
                    EXPECT_TRUE(readPng(place.file()));
                } else {
                    DecodedGif gif;
                    std::string why;
                    EXPECT_TRUE(decodeGifFile(place.file(), gif, why)) << why;
                }
            }
        }
    }
}

// What a killed run may leave: nothing where a file can be unnamed, else one
// short hidden file that says whose it is.
TEST(OutputNames, AKilledRunLeavesAtMostAShortTemporaryNamedForItsTarget) {
    for (const bool hideProc : {false, true}) {
        SCOPED_TRACE(hideProc ? "no files in /proc" : "files in /proc");
        if (hideProc && !canHideProc()) continue;
        TempDir dir;
        ChildSetup setup;
        setup.dir = dir.path();
        const std::string leaf = std::string(200, 'r') + ".gif";
        std::vector<std::string> line = {programPath(), "--backend", "headless", "--frames",
                                         "1000000000",  "--record",  leaf};
        if (hideProc)
            line.insert(line.begin(),
                        {"unshare", "-m", "sh", "-c", "mount -t tmpfs none /proc/$$/fd && exec \"$@\"", "sh"});
        Child child(line, setup);
        ASSERT_TRUE(
            waitUntil([&] { return largestOpenFile(child.pid(), dir.path()) > 100'000 || !dir.names().empty(); }, 30s));
        child.signal(SIGKILL);
        EXPECT_EQ(child.waitExit(30s), 128 + SIGKILL);
        const std::vector<std::string> left = dir.names();
        if (!hideProc) {
            EXPECT_TRUE(left.empty());
            continue;
        }
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left.front(), std::string(".").append(leaf, 0, 32) + ".demo3d-" + std::to_string(child.pid()));
    }
}

}  // namespace
}  // namespace demo3d::testing
