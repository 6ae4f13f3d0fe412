// The program on a real X desktop: a stretched picture made of changed parts
// only, the X screen-saver daemon running it in its window (its preview's
// command line is one of run_test's given windows), and an X server that dies
// or stops under it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "display/backends/window/layout.h"
#include "display/backends/window/scaler.h"
#include "process/status.h"
#include "tests/display/backends/window/picture.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/gifread.h"
#include "tests/support/png.h"
#include "tests/support/tempdir.h"
#include "tests/support/xsession.h"

namespace demo3d::windowtest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::installed("Xvfb")) GTEST_SKIP() << "Xvfb is needed (scripts/setup.sh)";
        x_ = std::make_unique<Xvfb>();
        ASSERT_TRUE(x_->up()) << "Xvfb did not start";
        client_ = std::make_unique<XClient>(x_->display());
        ASSERT_TRUE(client_->up());
    }
    void TearDown() override {
        // A stopped server must go on to be killed.
        if (x_ && x_->pid() > 0) ::kill(x_->pid(), SIGCONT);
        child_.reset();
        client_.reset();
        x_.reset();
    }

    testing::ChildSetup onDisplay() const {
        testing::ChildSetup setup;
        setup.env = {"DISPLAY=" + x_->display()};
        setup.dir = dir_.path();
        return setup;
    }
    std::string path(const std::string& name) const { return dir_.file(name); }

    void expectWholeGif(const std::string& name) {
        testing::DecodedGif gif;
        std::string why;
        EXPECT_TRUE(testing::decodeGifFile(path(name), gif, why)) << why;
    }

    testing::TempDir dir_{"desktop"};
    std::unique_ptr<Xvfb> x_;
    std::unique_ptr<XClient> client_;
    std::unique_ptr<testing::Child> child_;
};

// A colour none of the 16 are: what is left of it was not drawn over.
constexpr std::uint32_t kBackground = 0x123456;

// Scaled by a fraction, each frame only the changed parts are drawn again: at
// the end the window must hold exactly the last frame drawn whole.
TEST_F(Desktop, ChangedPartsAddUpToTheWholePicture) {
    struct Case {
        int w, h;
    } cases[] = {{1000, 700}, {333, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const unsigned long target = client_->makeWindow(c.w, c.h, kBackground);
        fs::remove(path("f.png"));
        testing::Child run({testing::programPath(), "--window-id", hexId(target), "--seed", "4660", "--frames", "150",
                            "--delay", "0", "--capture", "150=f.png"},
                           onDisplay());
        ASSERT_EQ(run.waitExit(30s), 0) << run.err();
        const auto png = testing::readPng(path("f.png"));
        ASSERT_TRUE(png);
        const display::Plan p = display::plan({640, 480}, false, {c.w, c.h});
        const display::Scaler scaler({640, 480}, p.dest, p.nearest);
        std::vector<std::uint32_t> want(static_cast<std::size_t>(c.w) * c.h, 0);
        scaler.draw(png->indices.data(), p.dest, want.data(), c.w * 4, display::argbPalette());
        const auto shot = client_->shot(target);
        ASSERT_TRUE(shot);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < want.size(); ++i) differ += (want[i] & 0xFFFFFF) != shot->rgb[i];
        EXPECT_EQ(differ, 0u) << "pixels differ from the last frame scaled whole";
    }
}

// Fullscreen with no window manager is a borderless window the screen's size,
// marked as such: a window manager started later takes it over as it is, not
// framed and shifted.
TEST_F(Desktop, ALateWindowManagerLeavesTheBareFullscreenAsItIs) {
    if (!testing::installed("openbox")) GTEST_SKIP() << "openbox is needed (scripts/setup.sh)";
    child_ = std::make_unique<testing::Child>(
        std::vector<std::string>{testing::programPath(), "--backend", "window", "--fullscreen", "--no-pages"},
        onDisplay());
    const Box picture{0, 32, 1280, 960};
    ASSERT_EQ(waitForPicture(*client_, client_->root(), picture), "") << child_->err();
    const unsigned long window = client_->findWindow("demo3d", 5s);
    ASSERT_NE(window, 0u);
    testing::Child wm({"openbox", "--sm-disable"}, onDisplay());
    // Taken over: put into a frame of the window manager's.
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const auto tops = client_->topLevels();
            return std::find(tops.begin(), tops.end(), window) == tops.end();
        },
        10s));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(waitForPicture(*client_, client_->root(), picture), "");
}

// Nobody sees a given window its owner has unmapped: nothing is drawn into it
// (the run goes on), and once it is mapped again it shows the animation as
// it is by then.
TEST_F(Desktop, AnUnmappedGivenWindowIsNotDrawnInto) {
    const unsigned long target = client_->makeWindow(640, 480, kBackground);
    client_->setMapped(target, false);
    testing::ChildSetup setup = onDisplay();
    setup.env.push_back("DEMO3D_PRESENT_STATS=1");
    testing::Child hidden({testing::programPath(), "--window-id", hexId(target), "--seed", "4660"}, setup);
    std::this_thread::sleep_for(1500ms);
    hidden.signal(SIGTERM);
    ASSERT_EQ(hidden.waitExit(5s), 128 + SIGTERM) << hidden.err();
    EXPECT_EQ(hidden.err(), "demo3d: 0 frames presented, 0 bytes sent, 0 a frame\n");

    child_ = std::make_unique<testing::Child>(
        std::vector<std::string>{testing::programPath(), "--window-id", hexId(target), "--seed", "4660"}, setup);
    std::this_thread::sleep_for(1000ms);
    client_->setMapped(target, true);
    EXPECT_EQ(waitForPicture(*client_, target, {0, 0, 640, 480}), "") << child_->err();
    const auto shown = client_->shot(target);
    EXPECT_TRUE(testing::waitUntil([&] { return !(client_->shot(target) == shown); }, 5s))
        << "the animation does not go on";
}

// Minimised, the window is drawn no more; restored, it shows the animation
// as it is by then, and goes on.
TEST_F(Desktop, AMinimisedWindowShowsTheAnimationAgainWhenRestored) {
    if (!testing::installed("openbox") || !testing::installed("xdotool"))
        GTEST_SKIP() << "openbox and xdotool are needed (scripts/setup.sh)";
    testing::Child wm({"openbox", "--sm-disable"}, onDisplay());
    ASSERT_TRUE(testing::waitUntil([&] { return client_->windowManagerRunning(); }, 10s));
    child_ = std::make_unique<testing::Child>(
        std::vector<std::string>{testing::programPath(), "--backend", "window", "--scale", "1", "--no-pages"},
        onDisplay());
    const unsigned long window = client_->findWindow("demo3d", 10s);
    ASSERT_NE(window, 0u) << child_->err();
    ASSERT_TRUE(xdotool(x_->display(), {"windowminimize", "--sync", std::to_string(window)}));
    std::this_thread::sleep_for(1000ms);
    ASSERT_TRUE(xdotool(x_->display(), {"windowactivate", "--sync", std::to_string(window)}));
    ASSERT_EQ(client_->findWindow("demo3d", 10s), window) << "not shown again";
    EXPECT_EQ(waitForPicture(*client_, window, {0, 0, 640, 480}), "") << child_->err();
    const auto shown = client_->shot(window);
    EXPECT_TRUE(testing::waitUntil([&] { return !(client_->shot(window) == shown); }, 5s))
        << "the animation does not go on";
}

// The default scale fits the window and its frame into the screen: 2560x1440
// holds 1920x1440 but not with a title bar, so it is 1280x960, centred.
TEST(WorkArea, TheWindowAndItsFrameFitTheScreen) {
    for (const char* tool : {"Xvfb", "openbox"})
        if (!testing::installed(tool)) GTEST_SKIP() << tool << " is needed (scripts/setup.sh)";
    Xvfb x(2560, 1440);
    ASSERT_TRUE(x.up()) << "Xvfb did not start";
    testing::ChildSetup setup;
    setup.env = {"DISPLAY=" + x.display()};
    testing::Child wm({"openbox", "--sm-disable"}, setup);
    XClient client(x.display());
    ASSERT_TRUE(testing::waitUntil([&] { return client.windowManagerRunning(); }, 10s));
    testing::Child run({testing::programPath(), "--backend", "window"}, setup);
    const unsigned long window = client.findWindow("demo3d", 10s);
    ASSERT_NE(window, 0u) << run.err();
    std::optional<XClient::Placement> p;
    ASSERT_TRUE(testing::waitUntil(
        [&] { return (p = client.placement(window)) && p->top > 0 && p->w == 1280 && p->h == 960; }, 5s))
        << (p ? std::to_string(p->w) + "x" + std::to_string(p->h) + ", frame top " + std::to_string(p->top) : "");
    EXPECT_GE(p->x - p->left, 0);
    EXPECT_GE(p->y - p->top, 0);
    EXPECT_LE(p->x + p->w + p->right, 2560);
    EXPECT_LE(p->y + p->h + p->bottom, 1440);
    // Centred, frame and all, to a pixel.
    EXPECT_LE(std::abs((p->x - p->left) - (2560 - (p->x + p->w + p->right))), 1);
    EXPECT_LE(std::abs((p->y - p->top) - (1440 - (p->y + p->h + p->bottom))), 1);
}

// Every visual an X server offers: the desktop at 8 bits (colour cells), 15,
// 16, 24 and 30 bits holds the last frame as captured, to the precision of
// its channels, through shared memory and, as from a server elsewhere, without.
TEST(Depths, TheRootWindowHoldsTheLastFrameAtEveryDepth) {
    if (!testing::installed("Xvfb")) GTEST_SKIP() << "Xvfb is needed (scripts/setup.sh)";
    const std::pair<int, bool> cases[] = {{8, true},  {15, true},  {16, true},  {24, true}, {30, true},
                                          {8, false}, {16, false}, {24, false}, {30, false}};
    for (const auto& [depth, shared] : cases) {
        SCOPED_TRACE("depth " + std::to_string(depth) + (shared ? "" : ", no shared memory"));
        Xvfb x(640, 480, depth, shared);
        ASSERT_TRUE(x.up()) << "Xvfb did not start";
        testing::TempDir dir("depth");
        testing::ChildSetup setup;
        setup.env = {"DISPLAY=" + x.display()};
        setup.dir = dir.path();
        testing::Child run({testing::programPath(), "--root", "--seed", "4660", "--frames", "60", "--delay", "0",
                            "--capture", "60=f.png"},
                           setup);
        ASSERT_EQ(run.waitExit(30s), 0) << run.err();
        const auto want = readCapture(dir.file("f.png"));
        ASSERT_TRUE(want);
        XClient client(x.display());
        const auto got = client.shot(client.root());
        ASSERT_TRUE(got);
        ASSERT_EQ(got->w, want->w);
        ASSERT_EQ(got->h, want->h);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < want->rgb.size(); ++i)
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>(got->rgb[i] >> shift & 0xFF) -
                             static_cast<int>(want->rgb[i] >> shift & 0xFF)) > 8) {
                    ++differ;
                    break;
                }
        EXPECT_EQ(differ, 0u) << "pixels differ from the capture";
    }
}

// The process `pid` has ended (a zombie its parent has not reaped counts).
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// The pids of processes running `exe`.
std::vector<pid_t> running(const std::string& exe) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        if (fs::read_symlink(entry.path() / "exe", ec) == exe && !ended(std::stoi(name)))
            found.push_back(std::stoi(name));
    }
    return found;
}

// The X screen-saver daemon, as a user runs it: its own HOME with its
// settings, mode "one" with demo3d the first and only program. It refuses to
// run hacks as root, so a root test runs it (and a copy of the program that
// user can reach) as nobody.
class Daemon : public Desktop {
protected:
    void SetUp() override {
        for (const char* tool : {"xscreensaver", "xscreensaver-command"})
            if (!testing::installed(tool)) GTEST_SKIP() << tool << " is needed (scripts/setup.sh)";
        Desktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        home_ = dir_.file("home");
        fs::create_directory(home_);
        program_ = home_ + "/demo3d";
        fs::copy_file(testing::programPath(), program_);
        fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::permissions(program_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
        std::ofstream(home_ + "/.xscreensaver") << "mode:\tone\n"
                                                   "selected:\t0\n"
                                                   "timeout:\t1:00:00\n"
                                                   "lock:\tFalse\n"
                                                   "splash:\tFalse\n"
                                                   "fade:\tFalse\n"
                                                   "unfade:\tFalse\n"
                                                   "dpmsEnabled:\tFalse\n"
                                                   "programs:\t\"demo3d\" "
                                                << program_ << " --root \\n\n";
        if (::geteuid() == 0) {
            user_ = 65534;
            for (const auto& f : {home_, home_ + "/.xscreensaver", program_})
                ASSERT_EQ(::chown(f.c_str(), user_, user_), 0) << f;
        }
        daemon_ = std::make_unique<testing::Child>(
            std::vector<std::string>{"xscreensaver", "--no-splash", "--log", log()}, asUser());
        ASSERT_TRUE(testing::waitUntil([&] { return command({"-version"}); }, 10s)) << daemon_->err();
    }
    void TearDown() override {
        if (daemon_) command({"-exit"});
        daemon_.reset();
        // Whatever the daemon left running of ours.
        if (!program_.empty())
            for (pid_t pid : running(program_)) ::kill(pid, SIGKILL);
        Desktop::TearDown();
    }

    testing::ChildSetup asUser() const {
        testing::ChildSetup setup = onDisplay();
        setup.env.push_back("HOME=" + home_);
        setup.dir = home_;
        setup.user = user_;
        return setup;
    }
    bool command(const std::vector<std::string>& args) {
        std::vector<std::string> line{"xscreensaver-command"};
        line.insert(line.end(), args.begin(), args.end());
        testing::Child c(line, asUser());
        return c.waitExit(10s) == 0;
    }
    std::string log() const { return home_ + "/log"; }
    // The daemon's lines about the hack.
    std::string hackLines() const {
        std::ifstream in(log());
        std::string line, out;
        while (std::getline(in, line))
            if (line.find(program_) != std::string::npos || line.find("demo3d") != std::string::npos)
                out += line + "\n";
        return out;
    }

    std::string home_, program_;
    uid_t user_ = 0;
    std::unique_ptr<testing::Child> daemon_;
};

TEST_F(Daemon, RunsItInItsWindowAndEndsItOnDeactivate) {
    ASSERT_TRUE(command({"-activate"}));
    std::vector<pid_t> hack;
    ASSERT_TRUE(testing::waitUntil([&] { return !(hack = running(program_)).empty(); }, 10s)) << hackLines();
    // The daemon's window covers the screen; the demo fills it letterboxed.
    ASSERT_EQ(waitForPicture(*client_, client_->root(), {0, 32, 1280, 960}), "") << hackLines();
    const auto first = client_->shot(client_->root());
    EXPECT_TRUE(testing::waitUntil([&] { return !(client_->shot(client_->root()) == first); }, 2s))
        << "the animation does not go on";

    // Within a second of the daemon's answer the hack is gone.
    ASSERT_TRUE(command({"-deactivate"}));
    EXPECT_TRUE(testing::waitUntil([&] { return ended(hack[0]); }, 1s)) << "still running a second after";
    // The daemon's word on how it ended, once it has had its say.
    std::this_thread::sleep_for(300ms);
    const std::string said = hackLines();
    for (const char* abnormal : {"abnormally", "unexpectedly", "crashed", "stopped with"})
        EXPECT_EQ(said.find(abnormal), std::string::npos) << said;
}

enum class Fate { killed, stopped };

struct GoneCase {
    std::string name;
    std::vector<std::string> args;
    Fate fate;
    int sig = 0;           // sent to the program once the server is stopped
    bool atStart = false;  // stopped before the program starts
    int keys = 0;          // pressed before: 1 to the animation, 2 to the closing page
};

void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.name; }

class DisplayGone : public Desktop, public ::testing::WithParamInterface<GoneCase> {};

// A server that dies: one line naming it, the recording finished, status 4,
// within a second, in a window of its own or fullscreen. One that stops
// answering: Ctrl-C and SIGTERM still end the run within a second.
TEST_P(DisplayGone, EndsWithinASecondWithItsRecording) {
    const GoneCase& c = GetParam();
    std::vector<std::string> args{testing::programPath(), "--backend", "window", "--seed", "4660", "--record", "r.gif"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (c.atStart) {
        ASSERT_EQ(::kill(x_->pid(), SIGSTOP), 0);
        child_ = std::make_unique<testing::Child>(args, onDisplay());
        std::this_thread::sleep_for(500ms);
        ASSERT_FALSE(child_->waitExit(0ms)) << "it did not wait for the server: " << child_->err();
    } else {
        child_ = std::make_unique<testing::Child>(args, onDisplay());
        unsigned long window = 0;
        ASSERT_TRUE(testing::waitUntil([&] { return (window = client_->findWindow("demo3d", 0ms)) != 0; }, 10s))
            << child_->err();
        // A few frames into the recording, or on the page the keys lead to.
        std::this_thread::sleep_for(500ms);
        for (int i = 0; i < c.keys; ++i) {
            ASSERT_TRUE(client_->key(window, x_->display(), "space"));
            std::this_thread::sleep_for(700ms);
        }
        // The test's own connection would die with the server.
        client_.reset();
        ASSERT_EQ(::kill(x_->pid(), c.fate == Fate::killed ? SIGKILL : SIGSTOP), 0);
        if (c.fate == Fate::stopped) std::this_thread::sleep_for(300ms);
    }
    const auto t0 = Clock::now();
    if (c.sig) child_->signal(c.sig);
    const auto status = child_->waitExit(1s);
    ASSERT_TRUE(status) << "still running a second after";
    EXPECT_LT(Clock::now() - t0, 1s);
    if (c.fate == Fate::killed) {
        EXPECT_EQ(*status, 4);
        EXPECT_EQ(child_->err(), "demo3d: lost the display " + x_->display() + "\n");
    } else {
        EXPECT_EQ(*status, 128 + c.sig);
        EXPECT_EQ(child_->diedOf(), c.sig) << "it exited instead of dying of its signal";
        // Cut short before the first picture, the recording was never begun.
        if (!c.atStart) {
            EXPECT_EQ(child_->err(), "");
        }
        EXPECT_EQ(child_->err().find("lost the display"), std::string::npos) << child_->err();
    }
    if (c.atStart) {
        EXPECT_FALSE(fs::exists(path("r.gif")));
    } else {
        expectWholeGif("r.gif");
    }
    for (const std::string& name : dir_.names()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Servers, DisplayGone,
    ::testing::Values(GoneCase{"KilledUnderAWindow", {"--scale", "1", "--no-pages"}, Fate::killed},
                      GoneCase{"KilledUnderFullscreen", {"--fullscreen", "--no-pages"}, Fate::killed},
                      GoneCase{"KilledUnderTheScreensaver", {"--screensaver"}, Fate::killed},
                      GoneCase{"KilledOnTheTitlePage", {"--scale", "1"}, Fate::killed},
                      GoneCase{"StoppedThenSigterm", {"--fullscreen", "--no-pages"}, Fate::stopped, SIGTERM},
                      GoneCase{"StoppedThenCtrlC", {"--screensaver"}, Fate::stopped, SIGINT},
                      GoneCase{"StoppedAtStartThenCtrlC", {"--scale", "1"}, Fate::stopped, SIGINT, true},
                      GoneCase{"StoppedAtStartThenSigterm", {"--fullscreen"}, Fate::stopped, SIGTERM, true},
                      // A page waits for its key: taking the window down must not wait for the server.
                      GoneCase{"StoppedOnTheTitlePageThenSigterm", {"--scale", "1"}, Fate::stopped, SIGTERM},
                      GoneCase{"StoppedOnTheTitlePageThenCtrlC", {"--fullscreen"}, Fate::stopped, SIGINT},
                      GoneCase{
                          "StoppedOnTheClosingPageThenSigterm", {"--scale", "1"}, Fate::stopped, SIGTERM, false, 2}),
    [](const auto& info) { return info.param.name; });

// A logout: the program and its X server told to end at the same moment,
// under a window manager. Each time the run ends (of its signal, or of the
// lost display, whichever it saw first), its recording whole, nothing left
// running. It used to spin for ever in SDL's wait for the window to go.
TEST(Logout, EndsWhateverTheServerDoesMeanwhile) {
    for (const char* tool : {"Xvfb", "openbox"})
        if (!testing::installed(tool)) GTEST_SKIP() << tool << " is needed (scripts/setup.sh)";
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        testing::TempDir dir("logout");
        Xvfb x;
        ASSERT_TRUE(x.up()) << "Xvfb did not start";
        testing::ChildSetup setup;
        setup.env = {"DISPLAY=" + x.display()};
        setup.dir = dir.path();
        testing::Child wm({"openbox", "--sm-disable"}, setup);
        {
            XClient client(x.display());
            ASSERT_TRUE(testing::waitUntil([&] { return client.windowManagerRunning(); }, 10s));
        }
        testing::Child run({testing::programPath(), "--backend", "window", "--seed", "4660", "--record", "r.gif"},
                           setup);
        {
            XClient client(x.display());
            ASSERT_NE(client.findWindow("demo3d", 10s), 0u) << run.err();
        }
        std::this_thread::sleep_for(300ms);
        run.signal(SIGTERM);
        ASSERT_EQ(::kill(x.pid(), SIGTERM), 0);
        // Within a second on a quiet machine; a spinning run never ends.
        const auto status = run.waitExit(3s);
        ASSERT_TRUE(status) << "still running after the logout: " << run.err();
        EXPECT_TRUE(*status == 128 + SIGTERM || *status == kStatusDisplayLost) << *status << " " << run.err();
        testing::DecodedGif gif;
        std::string why;
        EXPECT_TRUE(testing::decodeGifFile(dir.file("r.gif"), gif, why)) << why;
    }
}

}  // namespace
}  // namespace demo3d::windowtest
