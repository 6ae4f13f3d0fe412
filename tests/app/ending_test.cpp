// Every way a headless run can be ended from outside, each in a process of
// its own and all at once: the signals that end a process, sent while a run
// that records and captures is animating (its pages take no time), and the
// ones it must not die of. Then runs whose outputs are hostile: readers that
// take nothing, descriptors, other users' files and links, too little memory,
// one folder by two paths, names that are no text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/gifread.h"
#include "tests/support/png.h"
#include "tests/support/slowterminal.h"
#include "tests/support/tempdir.h"

namespace demo3d::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

enum class Outcome {
    stops,    // ends with 128 + the signal, outputs complete
    crashes,  // dies of it; nothing half-written is left
    ignored,  // goes on; a SIGTERM then ends it
};

struct Ending {
    std::string name;
    int sig;
    Outcome outcome;
    std::vector<int> ignoredAtStart = {};
};

std::vector<Ending> endings() {
    std::vector<Ending> list = {
        {"INT", SIGINT, Outcome::stops},
        {"TERM", SIGTERM, Outcome::stops},
        {"HUP", SIGHUP, Outcome::stops},
        {"QUIT", SIGQUIT, Outcome::stops},
        {"USR1", SIGUSR1, Outcome::stops},
        {"USR2", SIGUSR2, Outcome::stops},
        {"ALRM", SIGALRM, Outcome::stops},
        {"VTALRM", SIGVTALRM, Outcome::stops},
        {"PROF", SIGPROF, Outcome::stops},
        {"IO", SIGIO, Outcome::stops},
        {"PWR", SIGPWR, Outcome::stops},
        {"STKFLT", SIGSTKFLT, Outcome::stops},
        {"XCPU", SIGXCPU, Outcome::stops},
        {"RTMIN", SIGRTMIN, Outcome::stops},
        {"RTMAX", SIGRTMAX, Outcome::stops},
        {"SEGV", SIGSEGV, Outcome::crashes},
        {"BUS", SIGBUS, Outcome::crashes},
        {"FPE", SIGFPE, Outcome::crashes},
        {"ILL", SIGILL, Outcome::crashes},
        {"ABRT", SIGABRT, Outcome::crashes},
        {"PIPE", SIGPIPE, Outcome::ignored},
        {"XFSZ", SIGXFSZ, Outcome::ignored},
        {"HUP under nohup", SIGHUP, Outcome::ignored, {SIGHUP}},
        {"USR1 ignored at start", SIGUSR1, Outcome::ignored, {SIGUSR1}},
    };
    return list;
}

struct Ended {
    Ending ending;
    std::unique_ptr<TempDir> dir = std::make_unique<TempDir>("ending");
    std::unique_ptr<Child> child;
};

TEST(Ending, EverySignalInTheAnimationLeavesCompleteOutputsOrNothing) {
    std::vector<Ended> runs;
    for (const Ending& e : endings()) {
        Ended r{e, std::make_unique<TempDir>("ending"), nullptr};
        ChildSetup setup;
        setup.ignore = e.ignoredAtStart;
        setup.dir = r.dir->path();
        r.child = std::make_unique<Child>(
            words(programPath() + " --backend headless --seed 4660 --frames 1000000000 --record r.gif "
                                  "--capture title=t.png --capture final=f.png"),
            setup);
        runs.push_back(std::move(r));
    }
    // In the animation: the title is captured. At once, as a headless run
    // races on and every frame it records is decoded whole below.
    for (Ended& r : runs) {
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (!fs::exists(r.dir->file("t.png")) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        r.child->signal(r.ending.sig);
    }
    for (Ended& r : runs) {
        SCOPED_TRACE(r.ending.name);
        if (r.ending.outcome == Outcome::ignored) {
            EXPECT_FALSE(r.child->waitExit(300ms)) << "it died of it";
            r.child->signal(SIGTERM);
        }
        const int sig = r.ending.outcome == Outcome::ignored ? SIGTERM : r.ending.sig;
        EXPECT_EQ(r.child->waitExit(30s), 128 + sig) << r.child->err();
        // Its parent sees it die of the signal, as `kill -l` would name it, not exit with a number.
        EXPECT_EQ(r.child->diedOf(), sig);
        if (r.ending.outcome == Outcome::crashes) {
            // The recording was never put in place, and nothing half-written is.
            EXPECT_EQ(r.dir->names(), std::vector<std::string>{"t.png"});
            continue;
        }
        EXPECT_EQ(r.dir->names(), (std::vector<std::string>{"r.gif", "t.png"}));
        // Cut short: the closing page's capture is not owed, and so not a failure.
        EXPECT_NE(r.child->err().find("capture final not taken"), std::string::npos) << r.child->err();
        EXPECT_EQ(r.child->err().find("recording failed"), std::string::npos) << r.child->err();
        // Those that ran on are too long to decode here; the others show the file whole.
        if (r.ending.outcome == Outcome::ignored) continue;
        DecodedGif gif;
        std::string why;
        EXPECT_TRUE(decodeGifFile(r.dir->file("r.gif"), gif, why)) << why;
        EXPECT_GE(gif.frames.size(), 1u);
    }
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr uid_t kNobody = 65534;
const std::string kShort = " --backend headless --seed 4660 --frames 5 ";

// Bytes waiting in a pipe or FIFO for its reader.
int queued(int readEnd) {
    int n = 0;
    return ::ioctl(readEnd, FIONREAD, &n) == 0 ? n : -1;
}

struct Descriptor {
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

// A copy of the program that any user can run, in `dir` (the build may lie
// where only root can reach).
std::string programForAnyone(const TempDir& dir) {
    ::chmod(dir.path().c_str(), 0755);
    const std::string copy = dir.file("demo3d");
    fs::copy_file(programPath(), copy);
    ::chmod(copy.c_str(), 0755);
    return copy;
}

TEST(Ending, AStopEndsTheRunWhateverTheRecordingsReaderDoes) {
    struct Case {
        const char* name;
        bool terminal;  // the terminal backend, in a terminal; else headless
        bool fifo;      // a FIFO by name; else a pipe on standard output
        int sig;
        bool ctrlC;  // typed, not sent
    } cases[] = {
        {"pipe on standard output, SIGTERM", false, false, SIGTERM, false},
        {"FIFO, SIGINT", false, true, SIGINT, false},
        {"FIFO, SIGTERM", false, true, SIGTERM, false},
        {"FIFO, terminal, Ctrl-C", true, true, SIGINT, true},
        {"FIFO, terminal, SIGTERM", true, true, SIGTERM, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        int ends[2] = {-1, -1};
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(dir.file("p").c_str(), 0600), 0);
            ends[0] = ::open(dir.file("p").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        } else {
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        }
        // Held and never read.
        Descriptor reader(ends[0]), writer(ends[1]);
        ASSERT_GE(reader.fd, 0);
        const std::string target = c.fifo ? "p" : "/dev/stdout";
        std::unique_ptr<Child> child;
        std::unique_ptr<SlowTerminal> term;
        if (c.terminal) {
            SlowTerminal::Setup setup;
            setup.dir = dir.path();
            term = std::make_unique<SlowTerminal>(
                words("--backend terminal --term-graphics symbols --seed 4660 --delay 0 --record " + target), setup);
            ASSERT_TRUE(term->started());
            ASSERT_TRUE(term->runUntilShown("Press", 30s));
            term->type(" ");
        } else {
            ChildSetup setup;
            setup.dir = dir.path();
            setup.output = writer.fd;
            child = std::make_unique<Child>(
                words(programPath() + " --backend headless --seed 4660 --frames 1000000000 --record " + target), setup);
        }
        // Until the reader's pipe is full: the run waits on it.
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (queued(reader.fd) < 60000 && std::chrono::steady_clock::now() < until) {
            if (term)
                term->run(10ms);
            else
                std::this_thread::sleep_for(10ms);
        }
        ASSERT_GE(queued(reader.fd), 60000);
        const auto sent = std::chrono::steady_clock::now();
        if (c.ctrlC)
            term->type("\x03");
        else if (term)
            term->signal(c.sig);
        else
            child->signal(c.sig);
        const std::optional<int> status = term ? term->waitExit(30s) : child->waitExit(30s);
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 5s);
        EXPECT_EQ(status, 128 + c.sig);
        EXPECT_EQ(term ? term->diedOf() : child->diedOf(), c.sig);
        const std::string said = term ? term->taken() : child->err();
        EXPECT_TRUE(contains(said, "recording failed: " + target + ": not finished")) << said;
        if (term) {
            // The terminal given back: the alternate screen left after it was last entered.
            EXPECT_GT(static_cast<long>(said.rfind("\x1b[?1049l")), static_cast<long>(said.rfind("\x1b[?1049h")));
        }
        EXPECT_EQ(dir.names(), c.fifo ? std::vector<std::string>{"p"} : std::vector<std::string>{});
    }
}

// Names for a descriptor and files that are not regular are written through,
// never replaced.
TEST(Ending, ADescriptorsFileIsWrittenThroughNeverReplaced) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        std::string target;
        enum Kind { appended, unnamed, socket, othersFile } kind;
        bool capture = false;
    } cases[] = {
        {"/dev/stdout, a file appended to", "/dev/stdout", Case::appended},
        {"/dev/fd/1, a file appended to", "/dev/fd/1", Case::appended},
        {"/proc/self/fd/1, a file appended to", "/proc/self/fd/1", Case::appended},
        {"/dev/stdout, a capture appended", "/dev/stdout", Case::appended, true},
        {"/dev/stdout, an unnamed file", "/dev/stdout", Case::unnamed},
        {"/dev/stdout, a socket", "/dev/stdout", Case::socket},
        {"/dev/stdout, root's file for another user", "/dev/stdout", Case::othersFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind == Case::othersFile && !root) continue;
        TempDir dir;
        const std::string file = dir.file("held");
        Descriptor out;
        int peer[2] = {-1, -1};
        if (c.kind == Case::unnamed) {
            out.fd = ::open(dir.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (out.fd < 0) continue;  // a file system without them
        } else if (c.kind == Case::socket) {
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, peer), 0);
            out.fd = peer[0];
        } else {
            std::ofstream(file) << "head\n";
            out.fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        }
        Descriptor other(peer[1]);
        ASSERT_GE(out.fd, 0);
        struct stat before {};
        ::fstat(out.fd, &before);
        ChildSetup setup;
        setup.dir = dir.path();
        setup.output = out.fd;
        std::string program = programPath();
        if (c.kind == Case::othersFile) {
            setup.user = kNobody;
            program = programForAnyone(dir);
        }
        std::string got;
        std::thread drain;
        if (c.kind == Case::socket) {
            drain = std::thread([&] {
                char buf[65536];
                for (ssize_t n; (n = ::read(other.fd, buf, sizeof buf)) > 0;)
                    got.append(buf, static_cast<std::size_t>(n));
            });
        }
        const std::string what = c.capture ? "--capture title=" : "--record ";
        Child child(words(program + kShort + what + c.target), setup);
        const std::optional<int> status = child.waitExit(60s);
        if (c.kind == Case::socket) {
            ::shutdown(out.fd, SHUT_RDWR);
            drain.join();
        }
        EXPECT_EQ(status, 0) << child.err();
        if (c.kind == Case::unnamed) {
            got.resize(static_cast<std::size_t>(::lseek(out.fd, 0, SEEK_END)));
            ASSERT_EQ(::pread(out.fd, got.data(), got.size(), 0), static_cast<ssize_t>(got.size()));
        } else if (c.kind != Case::socket) {
            got = readFile(file);
            // The very file the caller holds, still its owner's.
            struct stat after {};
            ASSERT_EQ(::stat(file.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_uid, before.st_uid);
            ASSERT_EQ(got.substr(0, 5), "head\n");
            got.erase(0, 5);
        }
        ASSERT_FALSE(got.empty());
        const std::string magic = c.capture ? "\x89PNG" : "GIF89a";
        EXPECT_EQ(got.substr(0, magic.size()), magic);
        if (!c.capture) {
            EXPECT_EQ(got.back(), ';');  // the GIF's trailer
        }
        std::vector<std::string> left = dir.names();
        std::erase(left, "demo3d");
        EXPECT_EQ(left, c.kind == Case::appended || c.kind == Case::othersFile ? std::vector<std::string>{"held"}
                                                                               : std::vector<std::string>{});
    }
}

// Where the program is asked for a file that it may not simply replace by one
// of its own: another user's, a link in a shared folder, a folder it cannot
// write, one folder by two paths.
TEST(Ending, FilesOfOthersKeepWhatMakesThemTheirs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
    TempDir dir;
    // Another user's file, private, with a second name.
    std::ofstream(dir.file("theirs.gif")) << "old";
    ASSERT_EQ(::chown(dir.file("theirs.gif").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(dir.file("theirs.gif").c_str(), 0600), 0);
    ASSERT_EQ(::link(dir.file("theirs.gif").c_str(), dir.file("second.gif").c_str()), 0);
    const ProgramOutput r = runProgram(words(kShort + "--record " + dir.file("theirs.gif")));
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("theirs.gif").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
    // Replaced: the other name keeps what was there.
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(readFile(dir.file("second.gif")), "old");
    DecodedGif gif;
    std::string why;
    EXPECT_TRUE(decodeGifFile(dir.file("theirs.gif"), gif, why)) << why;
}

TEST(Ending, AWritableFileInAFolderThatTakesNoneIsWrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    TempDir top;
    const std::string program = programForAnyone(top);
    for (const char* output : {"--capture title=w.png", "--record w.png"}) {
        SCOPED_TRACE(output);
        const std::string dir = top.file("ro");
        fs::remove_all(dir);
        fs::create_directory(dir);
        std::ofstream(dir + "/w.png") << "old";
        ASSERT_EQ(::chown((dir + "/w.png").c_str(), kNobody, kNobody), 0);
        ::chmod(dir.c_str(), 0555);
        struct stat before {
        }, after{};
        ::stat((dir + "/w.png").c_str(), &before);
        ChildSetup setup;
        setup.dir = dir;
        setup.user = kNobody;
        const ProgramOutput r = runLine(words(program + kShort + output), setup);
        EXPECT_EQ(r.status, 0) << r.err;
        ::stat((dir + "/w.png").c_str(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino);
        const std::string got = readFile(dir + "/w.png");
        EXPECT_TRUE(got.rfind("\x89PNG", 0) == 0 || got.rfind("GIF89a", 0) == 0) << got.substr(0, 8);
        EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "w.png");
    }
}

// fs.protected_symlinks, set for a test and put back after it.
class LinkRule {
public:
    LinkRule() { std::ifstream(kPath) >> before_; }
    ~LinkRule() {
        if (before_ >= 0) std::ofstream(kPath) << before_;
    }
    LinkRule(const LinkRule&) = delete;
    LinkRule& operator=(const LinkRule&) = delete;
    // The settings a test can try: both where it may set them, else the one there is.
    std::vector<int> settings() const {
        std::ofstream out(kPath);
        if (out << before_ << std::flush) return {0, 1};
        return {before_};
    }
    bool set(int value) const {
        std::ofstream out(kPath);
        return static_cast<bool>(out << value << std::flush);
    }

private:
    static constexpr const char* kPath = "/proc/sys/fs/protected_symlinks";
    int before_ = -1;
};

TEST(Ending, LinksInASharedFolderAreFollowedOnlyAsTheSystemFollowsThem) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make links of another user";
    const LinkRule rule;
    const std::vector<int> settings = rule.settings();
    for (const int setting : settings) {
        SCOPED_TRACE("fs.protected_symlinks " + std::to_string(setting));
        if (settings.size() > 1) {
            ASSERT_TRUE(rule.set(setting));
        }
        struct Case {
            const char* name;
            uid_t owner;
            bool dangling;
        } cases[] = {
            {"another user's link to a file", kNobody, false},
            {"another user's dangling link", kNobody, true},
            {"the folder owner's link", 0, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            TempDir dir;
            fs::create_directory(dir.file("shared"));
            ::chmod(dir.file("shared").c_str(), 01777);
            fs::create_directory(dir.file("victim"));
            if (!c.dangling) std::ofstream(dir.file("victim/secret.txt")) << "secret";
            const std::string link = dir.file("shared/shot.png");
            fs::create_symlink("../victim/secret.txt", link);
            ASSERT_EQ(::lchown(link.c_str(), c.owner, c.owner), 0);
            // What the kernel says of following it, as any program would.
            const int probe = ::open(link.c_str(), O_RDONLY | O_CLOEXEC);
            const bool followed = probe >= 0 || errno != EACCES;
            if (probe >= 0) ::close(probe);
            const ProgramOutput r = runProgram(words(kShort + "--capture title=" + link));
            EXPECT_TRUE(fs::is_symlink(link));
            if (followed) {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_TRUE(readPng(dir.file("victim/secret.txt")));
            } else {
                EXPECT_EQ(r.status, 2);
                EXPECT_TRUE(contains(r.err, "shot.png: not followed: a link of another user in a shared folder"))
                    << r.err;
                EXPECT_EQ(readFile(dir.file("victim/secret.txt")), c.dangling ? "" : "secret");
                EXPECT_EQ(fs::exists(dir.file("victim/secret.txt")), !c.dangling);
            }
        }
    }
}

TEST(Ending, OneFolderByTwoPathsIsOneFile) {
    if (::geteuid() != 0 || !installed("unshare")) GTEST_SKIP() << "needs root and unshare for a bind mount";
    TempDir dir;
    fs::create_directory(dir.file("a"));
    fs::create_directory(dir.file("b"));
    ChildSetup setup;
    setup.dir = dir.path();
    // In a mount namespace of its own, gone with it.
    const ProgramOutput r =
        runLine({"unshare", "-m", "sh", "-c", "mount --bind a b || exit 99; exec \"$@\"", "sh", programPath(),
                 "--backend", "headless", "--capture", "title=a/x.png", "--capture", "final=b/x.png"},
                setup);
    if (r.status == 99) GTEST_SKIP() << "no bind mount here: " << r.err;
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "a/x.png and b/x.png: the same file is named for two outputs")) << r.err;
    EXPECT_TRUE(fs::is_empty(dir.file("a")));
}

TEST(Ending, OutOfMemoryIsSaidAndLeavesNothingHalfMade) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's shadow memory takes no address-space limit";
#endif
    // From where the program cannot even load up to where the run fits: every
    // limit on the way ends one of those three ways.
    bool ranOut = false;
    for (long kb = 8000; kb < 200'000; kb += 1000) {
        SCOPED_TRACE(std::to_string(kb) + " KB");
        TempDir dir;
        ChildSetup setup;
        setup.dir = dir.path();
        setup.memoryLimit = kb * 1024;
        const ProgramOutput r = runProgram(words("--backend headless --frames 300 --record m.gif"), setup);
        // The dynamic loader itself ran out before the program began (127, in
        // words that change with the libraries' layout): not the program's to say.
        if (r.status == 127 && r.err.rfind("demo3d: ", 0) != 0) continue;
        if (r.status == 0) break;
        EXPECT_EQ(r.status, 5) << r.err;
        EXPECT_TRUE(contains(r.err, "demo3d: out of memory")) << r.err;
        EXPECT_FALSE(contains(r.err, "bad_alloc")) << r.err;
        if (contains(r.err, "m.gif")) {
            EXPECT_TRUE(contains(r.err, "recording failed: m.gif: not finished")) << r.err;
        }
        EXPECT_TRUE(dir.names().empty());
        ranOut = true;
    }
    EXPECT_TRUE(ranOut) << "no limit made it run out";
}

TEST(Ending, ValuesThatAreNoTextAreShownEscaped) {
    const ProgramOutput seed = runProgram({"--backend", "headless", "--seed", "\xff\x80\x80"});
    EXPECT_EQ(seed.status, 2);
    EXPECT_TRUE(contains(seed.err, "$'\\xff\\x80\\x80'")) << seed.err;
    TempDir dir;
    const ProgramOutput name =
        runProgram({"--backend", "headless", "--record", dir.file("none/\xf8\x88\x80\x80\x80.gif")});
    EXPECT_EQ(name.status, 2);
    EXPECT_TRUE(contains(name.err, "none/\\xf8\\x88\\x80\\x80\\x80.gif")) << name.err;
    for (const std::string& said : {seed.err, name.err})
        for (const char b : said) EXPECT_LT(static_cast<unsigned char>(b), 0x80) << said;
}

TEST(Ending, TheTerminalBackendDoesNotRecordIntoItsOwnTerminal) {
    // Chosen, or the one auto would pick: there is no display.
    for (const std::string backend : {"--backend terminal ", ""}) {
        for (const std::string target : {"/dev/stdout", "/dev/tty"}) {
            SCOPED_TRACE(backend + target);
            SlowTerminal term(words(backend + "--record " + target), {});
            ASSERT_TRUE(term.started());
            EXPECT_EQ(term.waitExit(30s), 2);
            EXPECT_TRUE(contains(term.taken(), target + ": is the terminal the terminal backend draws on"))
                << term.taken();
            EXPECT_FALSE(contains(term.taken(), "\x1b[?1049h"));
            EXPECT_FALSE(contains(term.taken(), "GIF89a"));
        }
    }
}

}  // namespace
}  // namespace demo3d::testing
