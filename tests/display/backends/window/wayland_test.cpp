// The program under real Wayland compositors: weston nested in a private
// Xvfb (its output is an X window the test can look at and type into),
// weston's headless backend, which has no input devices at all, and sway and
// cage on wlroots' headless backend, looked at with grim and typed into with
// wtype.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/display/backends/window/picture.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/gifread.h"
#include "tests/support/tempdir.h"
#include "tests/support/wlroots.h"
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
        setup.env.insert(setup.env.end(), extraEnv_.begin(), extraEnv_.end());
        setup.dir = dir_.path();
        return setup;
    }
    void start(std::vector<std::string> args) {
        args.insert(args.begin(), testing::programPath());
        child_ = std::make_unique<testing::Child>(args, onWayland());
    }
    void fillsTheOutputAndTakesItsKeys();
    bool pointer(int x, int y) { return xdotool(x_->display(), {"mousemove", std::to_string(x), std::to_string(y)}); }
    std::string path(const std::string& name) const { return dir_.file(name); }

    testing::TempDir dir_{"wayland"};
    std::unique_ptr<Xvfb> x_;
    std::unique_ptr<XClient> client_;
    std::unique_ptr<Weston> weston_;
    unsigned long output_ = 0;
    std::unique_ptr<testing::Child> child_;
    std::vector<std::string> extraEnv_;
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

// Through SDL too, where the compositor lacks what the program's own path needs.
TEST_F(Nested, FillsTheOutputAndTakesItsKeys) {
    for (const char* path : {"", "DEMO3D_WAYLAND=sdl"}) {
        SCOPED_TRACE(path);
        extraEnv_.assign(*path ? 1 : 0, path);
        fs::remove(this->path("t.png"));
        fs::remove(this->path("e.png"));
        fillsTheOutputAndTakesItsKeys();
        if (HasFailure()) return;
    }
}

void Nested::fillsTheOutputAndTakesItsKeys() {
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

// The w x h part of `image` from x0,y0.
Image crop(const Image& image, int x0, int y0, int w, int h) {
    Image part{w, h, {}};
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) part.rgb.push_back(image.rgb[static_cast<std::size_t>(y) * image.w + x]);
    return part;
}

// A desktop's compositor nested in the test's Xvfb, its output an X window
// of 800x600: the window shows the title page
// whole at scale 1 (800x600 has no room for scale 2 with a title bar) and
// takes keys once clicked.
void nestedDesktopShowsTheWindow(const Xvfb& x, XClient& client, const testing::TempDir& runtime,
                                 const std::string& socket) {
    // Its output, once shown: asked for its pixels before, the X server
    // refuses. xdotool tells the shown windows.
    unsigned long output = 0;
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            testing::ChildSetup onX;
            onX.env = {"DISPLAY=" + x.display()};
            testing::Child search({"xdotool", "search", "--onlyvisible", "--name", ""}, onX);
            if (search.waitExit(10s) != 0) return false;
            for (const std::string& id : testing::words(search.out())) {
                const unsigned long w = std::strtoul(id.c_str(), nullptr, 10);
                auto s = client.shot(w);
                if (s && s->w == 800 && s->h == 600) output = w;
            }
            return output != 0;
        },
        20s))
        << "the compositor's output window did not show";
    testing::TempDir dir("desktop-run");
    testing::ChildSetup onWayland;
    onWayland.env = {"XDG_RUNTIME_DIR=" + runtime.path(), "WAYLAND_DISPLAY=" + socket, kNoLeakCheck};
    onWayland.dir = dir.path();
    testing::Child demo({testing::programPath(), "--seed", "4660", "--capture", "title=t.png"}, onWayland);
    ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(dir.file("t.png")); }, 15s)) << demo.err();
    const auto title = readCapture(dir.file("t.png"));
    ASSERT_TRUE(title);
    // Wherever the compositor placed it: the first place with the picture's
    // four corners.
    const int w = title->w, h = title->h;
    auto px = [](const Image& i, int x, int y) { return i.rgb[static_cast<std::size_t>(y) * i.w + x]; };
    std::string fault = "no shot";
    for (int i = 0; i < 50 && !fault.empty(); ++i) {
        if (auto s = client.shot(output)) {
            fault = "no place shows the picture's corners";
            for (int y = 0; y + h <= s->h && !fault.empty(); ++y)
                for (int x = 0; x + w <= s->w && !fault.empty(); ++x)
                    if (px(*s, x, y) == px(*title, 0, 0) && px(*s, x + w - 1, y) == px(*title, w - 1, 0) &&
                        px(*s, x, y + h - 1) == px(*title, 0, h - 1) &&
                        px(*s, x + w - 1, y + h - 1) == px(*title, w - 1, h - 1))
                        fault = differsBeyondThePointer(crop(*s, x, y, w, h), *title);
        }
        if (!fault.empty()) std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(fault, "") << "the window is not the title page, whole";
    // The window has the keyboard once clicked.
    ASSERT_TRUE(xdotool(x.display(), {"mousemove", "400", "300", "click", "1"}));
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(xdotool(x.display(), {"key", "space"}));
    }
    EXPECT_EQ(demo.waitExit(10s), 0) << demo.err();
    EXPECT_EQ(demo.err(), "");
}

// GNOME's compositor, on a session bus of its own, draws no decorations:
// libdecor does.
TEST(NestedDesktop, Mutter) {
    for (const char* tool : {"Xvfb", "mutter", "dbus-run-session", "xdotool"})
        if (!testing::installed(tool)) GTEST_SKIP() << tool << " is needed";
    Xvfb x;
    ASSERT_TRUE(x.up()) << "Xvfb did not start";
    XClient client(x.display());
    ASSERT_TRUE(client.up());
    testing::TempDir runtime("mutter");
    ::chmod(runtime.path().c_str(), 0700);
    testing::ChildSetup setup;
    setup.env = {"XDG_RUNTIME_DIR=" + runtime.path(), "DISPLAY=" + x.display()};
    testing::Child mutter({"dbus-run-session", "--", "mutter", "--wayland", "--nested", "--wayland-display=mutter"},
                          setup);
    if (!testing::waitUntil([&] { return testing::socketAccepts(runtime.file("mutter")); }, 30s))
        GTEST_SKIP() << "mutter does not start here: " << mutter.err();
    nestedDesktopShowsTheWindow(x, client, runtime, "mutter");
}

// KDE's compositor draws the decorations itself. Its binary carries a file
// capability a container cannot grant, so a plain copy runs; the copy keeps
// the name, since its own Qt platform plugin loads only in a program called so.
TEST(NestedDesktop, Kwin) {
    for (const char* tool : {"Xvfb", "kwin_wayland", "xdotool"})
        if (!testing::installed(tool)) GTEST_SKIP() << tool << " is needed";
    Xvfb x;
    ASSERT_TRUE(x.up()) << "Xvfb did not start";
    XClient client(x.display());
    ASSERT_TRUE(client.up());
    testing::TempDir runtime("kwin");
    ::chmod(runtime.path().c_str(), 0700);
    testing::TempDir bin("kwin-bin");
    const std::string kwin = bin.file("kwin_wayland");
    std::error_code error;
    fs::copy_file(testing::toolPath("kwin_wayland"), kwin, error);
    ASSERT_FALSE(error) << error.message();
    fs::permissions(kwin, fs::perms::owner_all, fs::perm_options::add);
    testing::ChildSetup setup;
    setup.env = {"XDG_RUNTIME_DIR=" + runtime.path(), "HOME=" + runtime.path(), "DISPLAY=" + x.display()};
    // Without a session bus it runs all the same; under dbus-run-session it
    // would outlive the test.
    testing::Child compositor(
        {kwin, "--x11-display", x.display(), "--socket", "kwin", "--width", "800", "--height", "600"}, setup);
    if (!testing::waitUntil([&] { return testing::socketAccepts(runtime.file("kwin")); }, 30s))
        GTEST_SKIP() << "kwin_wayland does not start here: " << compositor.err();
    nestedDesktopShowsTheWindow(x, client, runtime, "kwin");
}

// sway's one tiled window is the whole output of 1280x1000, where 640x480
// fits at scale 2 with a bar of 20 rows above and below.
const std::string kSwayConfig = testing::swayConfig(1280, 1000);

class OnWlroots : public ::testing::Test {
protected:
    void startCompositor(const std::vector<std::string>& args, const std::string& config = "") {
        for (const char* tool : {args[0].c_str(), "grim"})
            if (!testing::installed(tool)) GTEST_SKIP() << tool << " is needed (scripts/setup.sh)";
        compositor_ = std::make_unique<testing::Wlroots>(args, config);
        if (!compositor_->up()) GTEST_SKIP() << args[0] << " does not start here: " << compositor_->why();
    }
    void start(std::vector<std::string> args) {
        args.insert(args.begin(), testing::programPath());
        testing::ChildSetup setup;
        setup.env = compositor_->env();
        setup.env.push_back(kNoLeakCheck);
        setup.dir = dir_.path();
        child_ = std::make_unique<testing::Child>(args, setup);
    }
    // The whole output, as grim takes it.
    std::optional<Image> shot() const {
        auto s = compositor_->shot();
        if (!s) return std::nullopt;
        return Image{s->width, s->height, std::move(s->rgb)};
    }
    // The output shows `want`, give or take the pointer; the last fault otherwise.
    std::string waitForShot(const Image& want) {
        std::string fault = "no shot";
        for (int i = 0; i < 50 && !fault.empty(); ++i) {
            if (auto shot = this->shot()) fault = differsBeyondThePointer(*shot, want);
            if (!fault.empty()) std::this_thread::sleep_for(100ms);
        }
        return fault;
    }
    // wtype's first key is lost unless it waits a moment before it.
    bool type(const std::string& keys) { return compositor_->tool({"wtype", "-s", "300", keys}) == 0; }
    std::string path(const std::string& name) const { return dir_.file(name); }

    void TearDown() override {
        child_.reset();
        compositor_.reset();
    }

    testing::TempDir dir_{"wlroots-run"};
    std::unique_ptr<testing::Wlroots> compositor_;
    std::unique_ptr<testing::Child> child_;
};

// `capture` blown up by `k` in the middle of a w x h output, black around it.
Image letterboxed(const Image& capture, int k, int w, int h) {
    Image want{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, 0)};
    const int x0 = (w - capture.w * k) / 2, y0 = (h - capture.h * k) / 2;
    for (int y = 0; y < capture.h * k; ++y)
        for (int x = 0; x < capture.w * k; ++x)
            want.rgb[static_cast<std::size_t>(y0 + y) * w + x0 + x] = capture.rgb[(y / k) * capture.w + x / k];
    return want;
}

// Tiled, the compositor sets the size: whole pixels and a letterbox, the
// same pixels as the capture; keys through its keyboard.
TEST_F(OnWlroots, SwayTiledShowsWholePixelsAndTakesKeys) {
    startCompositor({"sway", "-c", "CONFIG"}, kSwayConfig);
    if (!testing::installed("wtype")) GTEST_SKIP() << "wtype is needed (scripts/setup.sh)";
    start({"--backend", "window", "--seed", "4660", "--capture", "title=t.png", "--capture", "final=e.png"});
    ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(path("t.png")); }, 15s)) << child_->err();
    const auto title = readCapture(path("t.png"));
    ASSERT_TRUE(title);
    const Image want = letterboxed(*title, 2, 1280, 1000);
    EXPECT_EQ(waitForShot(want), "") << "the output is not the title page at scale 2, letterboxed";

    // A lone shift is no key; the space is.
    ASSERT_EQ(compositor_->tool({"wtype", "-s", "300", "-M", "shift", "-m", "shift"}), 0);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(waitForShot(want), "") << "a lone shift started the animation";
    ASSERT_TRUE(type(" "));
    EXPECT_TRUE(testing::waitUntil(
        [&] {
            auto s = shot();
            return s && !differsBeyondThePointer(*s, want).empty();
        },
        10s))
        << "the animation did not start";
    ASSERT_TRUE(type(" "));
    ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(path("e.png")); }, 10s)) << child_->err();
    // The closing page after the animation's frames, each drawn into whichever
    // buffer the compositor gave back: no pixel of them is left over.
    const auto final = readCapture(path("e.png"));
    ASSERT_TRUE(final);
    EXPECT_EQ(waitForShot(letterboxed(*final, 2, 1280, 1000)), "") << "the output is not the closing page";
    ASSERT_TRUE(type(" "));
    EXPECT_EQ(child_->waitExit(10s), 0) << child_->err();
    EXPECT_EQ(child_->err(), "");
}

struct Mode {
    int w;
    int h;
};

struct FloatCase {
    std::string name;
    Mode mode;  // the output's, in its pixels
    int scale;  // window units to output pixels
    int k;      // the default scale wanted, in output pixels
};

void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.name; }

class SwayFloating : public OnWlroots, public ::testing::WithParamInterface<FloatCase> {};

// A window whose size is its own (floating, sway centres it): the default
// scale in the output's own pixels, with room for a title bar (960 rows
// and one do not fit in 1000), the buffers of its scale, so that each
// picture pixel is k by k pixels of the output, none blurred.
TEST_P(SwayFloating, DefaultSizeInTheOutputsPixels) {
    const FloatCase& c = GetParam();
    startCompositor({"sway", "-c", "CONFIG"},
                    "output HEADLESS-1 mode --custom " + std::to_string(c.mode.w) + "x" + std::to_string(c.mode.h) +
                        "\ndefault_border none\ndefault_floating_border none\nxwayland disable\n"
                        "for_window [app_id=\"demo3d\"] floating enable\n");
    if (!testing::installed("swaymsg")) GTEST_SKIP() << "swaymsg is needed (scripts/setup.sh)";
    ASSERT_EQ(compositor_->tool({"swaymsg", "output HEADLESS-1 scale " + std::to_string(c.scale)}), 0);
    start({"--backend", "window", "--seed", "4660", "--capture", "title=t.png"});
    ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(path("t.png")); }, 15s)) << child_->err();
    const auto title = readCapture(path("t.png"));
    ASSERT_TRUE(title);
    const int w = title->w * c.k, h = title->h * c.k;
    const Image want = letterboxed(*title, c.k, w, h);
    std::string fault = "no shot";
    for (int i = 0; i < 50 && !fault.empty(); ++i) {
        if (auto shot = this->shot())
            fault = shot->w == c.mode.w && shot->h == c.mode.h
                        ? differsBeyondThePointer(crop(*shot, (c.mode.w - w) / 2, (c.mode.h - h) / 2, w, h), want)
                        : "a shot of another size";
        if (!fault.empty()) std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(fault, "") << "the middle of the output is not the title page at scale " << c.k;
}

INSTANTIATE_TEST_SUITE_P(Outputs, SwayFloating,
                         ::testing::Values(FloatCase{"Scale1", {1280, 1000}, 1, 1},
                                           FloatCase{"Scale1Wider", {1400, 1060}, 1, 2},
                                           FloatCase{"Scale2", {2000, 1600}, 2, 3}),
                         [](const auto& info) { return info.param.name; });

// The compositor closing the window ends the run with status 0; the
// compositor going away ends it with status 4, naming it.
TEST_F(OnWlroots, SwayClosingTheWindowOrGoingAway) {
    startCompositor({"sway", "-c", "CONFIG"}, kSwayConfig);
    if (!testing::installed("swaymsg")) GTEST_SKIP() << "swaymsg is needed (scripts/setup.sh)";
    start({"--backend", "window", "--no-pages", "--seed", "4660"});
    std::string said;
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            return compositor_->tool({"swaymsg", "[app_id=demo3d] kill"}, &said) == 0;
        },
        15s))
        << said << child_->err();
    EXPECT_EQ(child_->waitExit(5s), 0) << child_->err();
    EXPECT_EQ(child_->err(), "");

    start({"--backend", "window", "--no-pages", "--seed", "4660"});
    std::this_thread::sleep_for(1500ms);
    ASSERT_FALSE(child_->waitExit(0ms)) << child_->err();
    compositor_.reset();
    const auto status = child_->waitExit(3s);
    ASSERT_TRUE(status) << "still running after the compositor went";
    EXPECT_EQ(*status, 4);
    EXPECT_EQ(child_->err().rfind("demo3d: lost the display wayland-", 0), 0u) << child_->err();
}

// cage wants its clients to draw their own decorations, but places the
// window without them: as a kiosk's, the window has none, and all of it is
// the picture at whole pixels, letterboxed. cage runs as a window of sway's,
// the size of sway's output: on a headless output of its own, the window's
// buffer would become the output's, which grim cannot read.
TEST_F(OnWlroots, CageShowsTheWholePictureUndecorated) {
    // cage's own size: below a title bar, 640x480 would be stretched to 928x696.
    startCompositor({"sway", "-c", "CONFIG"},
                    "output HEADLESS-1 mode --custom 1280x720\ndefault_border none\nxwayland disable\n");
    if (!testing::installed("cage")) GTEST_SKIP() << "cage is needed (scripts/setup.sh)";
    const std::string why = compositor_->nest({"cage", "--", "sleep", "600"});
    if (!why.empty()) GTEST_SKIP() << "cage does not start here: " << why;
    start({"--backend", "window", "--seed", "4660", "--capture", "title=t.png"});
    ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(path("t.png")); }, 15s)) << child_->err();
    const auto title = readCapture(path("t.png"));
    ASSERT_TRUE(title);
    EXPECT_EQ(waitForShot(letterboxed(*title, 1, 1280, 720)), "") << "the output is not the title page, whole";
    ASSERT_FALSE(child_->waitExit(0ms)) << child_->err();
}

}  // namespace
}  // namespace demo3d::windowtest
