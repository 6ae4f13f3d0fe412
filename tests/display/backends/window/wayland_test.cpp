// The program under a real Wayland compositor: weston nested in a private
// Xvfb (its output is an X window the test can look at and type into), and
// weston's headless backend, which has no input devices at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/display/backends/window/picture.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/gifread.h"
#include "tests/support/tempdir.h"
#include "tests/support/xsession.h"

namespace demo3d::windowtest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Under the sanitizers, the Wayland side (Mesa's drivers, libdecor's plugin,
// fontconfig) keeps memory to the end in libraries unloaded before the leak
// report, which then cannot even name them. The program's own leaks are
// checked by every other run.
const char* const kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

// A weston of the test's own: its socket in a runtime folder of its own.
class Weston {
public:
    Weston(const std::vector<std::string>& backend, const std::string& display) {
        ::chmod(runtime_.path().c_str(), 0700);
        testing::ChildSetup setup;
        setup.env = {"XDG_RUNTIME_DIR=" + runtime_.path()};
        if (!display.empty()) setup.env.push_back("DISPLAY=" + display);
        std::vector<std::string> args{"weston", "--socket=" + socket_, "--idle-time=0"};
        args.insert(args.end(), backend.begin(), backend.end());
        weston_ = std::make_unique<testing::Child>(args, setup);
        // Its socket's name is there a moment before it listens on it.
        up_ = testing::waitUntil([&] { return testing::socketAccepts(runtime_.file(socket_)); }, 60s);
    }
    ~Weston() {
        if (weston_) ::kill(weston_->pid(), SIGCONT);
    }
    bool up() const { return up_; }
    std::string why() const { return weston_->err(); }
    pid_t pid() const { return weston_->pid(); }
    const std::string& socket() const { return socket_; }
    // What a client of it has in its environment.
    std::vector<std::string> env() const {
        return {"XDG_RUNTIME_DIR=" + runtime_.path(), "WAYLAND_DISPLAY=" + socket_};
    }

private:
    testing::TempDir runtime_{"weston"};
    std::string socket_ = "demo3d-test";
    std::unique_ptr<testing::Child> weston_;
    bool up_ = false;
};

// Weston's output, 1280x960, is an X window on the test's Xvfb: 640x480
// fullscreen there is scale 2 exactly.
class Nested : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "weston", "xdotool"})
            if (!testing::installed(tool)) GTEST_SKIP() << tool << " is needed (scripts/setup.sh)";
        x_ = std::make_unique<Xvfb>();
        ASSERT_TRUE(x_->up()) << "Xvfb did not start";
        client_ = std::make_unique<XClient>(x_->display());
        ASSERT_TRUE(client_->up());
        weston_ = std::make_unique<Weston>(
            std::vector<std::string>{"--backend=x11-backend.so", "--use-pixman", "--width=1280", "--height=960"},
            x_->display());
        if (!weston_->up()) GTEST_SKIP() << "weston does not start here: " << weston_->why();
        // Its only window, named the EWMH way alone.
        ASSERT_TRUE(testing::waitUntil(
            [&] {
                for (unsigned long w : client_->topLevels()) {
                    auto s = client_->shot(w);
                    if (s && s->w == 1280 && s->h == 960) output_ = w;
                }
                return output_ != 0;
            },
            10s));
    }
    void TearDown() override {
        child_.reset();
        weston_.reset();
        client_.reset();
        x_.reset();
    }

    testing::ChildSetup onWayland() const {
        testing::ChildSetup setup;
        setup.env = weston_->env();
        setup.env.push_back(kNoLeakCheck);
        setup.dir = dir_.path();
        return setup;
    }
    void start(std::vector<std::string> args) {
        args.insert(args.begin(), testing::programPath());
        child_ = std::make_unique<testing::Child>(args, onWayland());
    }
    bool pointer(int x, int y) { return xdotool(x_->display(), {"mousemove", std::to_string(x), std::to_string(y)}); }
    std::string path(const std::string& name) const { return dir_.file(name); }

    testing::TempDir dir_{"wayland"};
    std::unique_ptr<Xvfb> x_;
    std::unique_ptr<XClient> client_;
    std::unique_ptr<Weston> weston_;
    unsigned long output_ = 0;
    std::unique_ptr<testing::Child> child_;
};

// Where `shot` differs from `want`, all within one box of 32x32 pixels (the
// pointer the compositor draws): "" then.
std::string differsBeyondThePointer(const Image& shot, const Image& want) {
    if (shot.w != want.w || shot.h != want.h) return "another size";
    int x0 = shot.w, y0 = shot.h, x1 = -1, y1 = -1;
    for (int y = 0; y < shot.h; ++y)
        for (int x = 0; x < shot.w; ++x)
            if (shot.rgb[static_cast<std::size_t>(y) * shot.w + x] !=
                want.rgb[static_cast<std::size_t>(y) * shot.w + x]) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0 || (x1 - x0 < 32 && y1 - y0 < 32)) return "";
    return "differs from " + std::to_string(x0) + "," + std::to_string(y0) + " to " + std::to_string(x1) + "," +
           std::to_string(y1);
}

TEST_F(Nested, FillsTheOutputAndTakesItsKeys) {
    start({"--backend", "window", "--fullscreen", "--seed", "4660", "--capture", "title=t.png", "--capture",
           "final=e.png"});
    ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(path("t.png")); }, 15s)) << child_->err();
    const auto title = readCapture(path("t.png"));
    ASSERT_TRUE(title);
    Image want{1280, 960, {}};
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) want.rgb.push_back(title->rgb[(y / 2) * title->w + x / 2]);
    std::string fault = "no shot";
    for (int i = 0; i < 100 && !fault.empty(); ++i) {
        if (auto shot = client_->shot(output_)) fault = differsBeyondThePointer(*shot, want);
        if (!fault.empty()) std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(fault, "") << "the output is not the title page at scale 2";

    ASSERT_TRUE(xdotool(x_->display(), {"key", "space"}));
    EXPECT_TRUE(testing::waitUntil(
        [&] {
            auto s = client_->shot(output_);
            return s && !differsBeyondThePointer(*s, want).empty();
        },
        5s))
        << "the animation did not start";
    ASSERT_TRUE(xdotool(x_->display(), {"key", "space"}));
    ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(path("e.png")); }, 5s)) << child_->err();
    ASSERT_TRUE(xdotool(x_->display(), {"key", "space"}));
    EXPECT_EQ(child_->waitExit(5s), 0) << child_->err();
    EXPECT_EQ(child_->err(), "");
}

// Wayland tells no one where the pointer is outside the window: the
// screensaver ends on a move it sees, not on its own, and not on a nudge.
TEST_F(Nested, ScreensaverEndsOnAMoveNotByItself) {
    ASSERT_TRUE(pointer(500, 500));
    start({"--screensaver", "--seed", "4660"});
    EXPECT_FALSE(child_->waitExit(1500ms)) << "it ended by itself: " << child_->err();
    ASSERT_TRUE(pointer(503, 502));
    EXPECT_FALSE(child_->waitExit(500ms)) << "it ended on a nudge";
    ASSERT_TRUE(pointer(530, 520));
    EXPECT_EQ(child_->waitExit(2s), 0) << child_->err();
    EXPECT_EQ(child_->err(), "");
}

struct GoneCase {
    std::string name;
    bool killed;  // else stopped
    int sig = 0;  // sent to the program once the compositor is stopped
    bool atStart = false;
};

void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.name; }

class CompositorGone : public Nested, public ::testing::WithParamInterface<GoneCase> {};

// As an X server that goes away: one line naming it, status 4 and the
// recording whole; stopped, a signal still ends the run. Within a second.
TEST_P(CompositorGone, EndsWithinASecond) {
    const GoneCase& c = GetParam();
    if (c.atStart) {
        ASSERT_EQ(::kill(weston_->pid(), SIGSTOP), 0);
    }
    start({"--backend", "window", "--no-pages", "--seed", "4660", "--record", "r.gif"});
    std::this_thread::sleep_for(c.atStart ? 500ms : 1500ms);
    ASSERT_FALSE(child_->waitExit(0ms)) << child_->err();
    if (!c.atStart) {
        ASSERT_EQ(::kill(weston_->pid(), c.killed ? SIGKILL : SIGSTOP), 0);
    }
    if (!c.killed) std::this_thread::sleep_for(300ms);
    const auto t0 = Clock::now();
    if (c.sig) child_->signal(c.sig);
    const auto status = child_->waitExit(1s);
    ASSERT_TRUE(status) << "still running a second after";
    EXPECT_LT(Clock::now() - t0, 1s);
    if (c.killed) {
        EXPECT_EQ(*status, 4);
        EXPECT_EQ(child_->err(), "demo3d: lost the display " + weston_->socket() + "\n");
    } else {
        EXPECT_EQ(*status, 128 + c.sig);
    }
    if (!c.atStart) {
        testing::DecodedGif gif;
        std::string why;
        EXPECT_TRUE(testing::decodeGifFile(path("r.gif"), gif, why)) << why;
    }
}

INSTANTIATE_TEST_SUITE_P(Compositors, CompositorGone,
                         ::testing::Values(GoneCase{"Killed", true}, GoneCase{"StoppedThenSigterm", false, SIGTERM},
                                           GoneCase{"StoppedThenCtrlC", false, SIGINT},
                                           GoneCase{"StoppedAtStartThenCtrlC", false, SIGINT, true}),
                         [](const auto& info) { return info.param.name; });

// Weston's headless backend has no input devices, where SDL's Wayland driver
// dies while it starts: the window is made all the same, and `auto` picks it.
TEST(WestonHeadless, AWindowWithoutInputDevices) {
    if (!testing::installed("weston")) GTEST_SKIP() << "weston is needed (scripts/setup.sh)";
    Weston weston({"--backend=headless-backend.so", "--width=640", "--height=480"}, "");
    if (!weston.up()) GTEST_SKIP() << "weston does not start here: " << weston.why();
    for (const char* backend : {"window", "auto"}) {
        SCOPED_TRACE(backend);
        testing::ChildSetup setup;
        setup.env = weston.env();
        setup.env.push_back(kNoLeakCheck);
        const auto run = testing::runProgram({"--backend", backend, "--no-pages", "--frames", "10"}, setup, 20s);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
}

}  // namespace
}  // namespace demo3d::windowtest
