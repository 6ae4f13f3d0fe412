// Every way a headless run can be ended from outside, each in a process of
// its own and all at once: the signals that end a process, sent while a run
// that records and captures is animating (its pages take no time), and the
// ones it must not die of.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/gifread.h"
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

}  // namespace
}  // namespace demo3d::testing
