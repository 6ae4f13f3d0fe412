// The program in a real window on a private Xvfb: what it shows, how keys,
// closing and signals end it, and how it fails where there is no display.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <thread>

#include "display/framebuffer.h"
#include "tests/display/backends/window/picture.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/gifread.h"
#include "tests/support/tempdir.h"
#include "tests/support/xsession.h"

namespace demo3d::windowtest {
namespace {

using namespace std::chrono_literals;

class WindowRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::installed("Xvfb") || !testing::installed("xdotool"))
            GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup.sh)";
        x_ = std::make_unique<Xvfb>();
        ASSERT_TRUE(x_->up()) << "Xvfb did not start";
        client_ = std::make_unique<XClient>(x_->display());
        ASSERT_TRUE(client_->up());
    }
    void TearDown() override {
        child_.reset();
        client_.reset();
        x_.reset();
    }

    std::string path(const std::string& name) const { return dir_.file(name); }

    // Starts the program in a window and waits for its title page.
    // A capture the run never reaches is an error of its own (status 3), so the
    // closing page's is asked for only where the run gets there.
    void start(std::vector<std::string> extra = {}, bool captureFinal = true) {
        std::vector<std::string> args{testing::programPath(), "--backend", "window", "--seed", "4660", "--capture",
                                      "title=t.png"};
        if (captureFinal) args.insert(args.end(), {"--capture", "final=e.png"});
        if (extra.empty()) extra = {"--scale", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        child_ = std::make_unique<testing::Child>(args, onDisplay());
        ASSERT_TRUE(appears(path("t.png"), 15s)) << child_->err();
        window_ = client_->findWindow("demo3d", 5s);
        ASSERT_NE(window_, 0u) << "no window titled demo3d";
    }

    void key() { ASSERT_TRUE(client_->key(window_, x_->display(), "space")); }

    // The window shows `want`, within a moment for the X server to catch up.
    void expectShows(const Image& want) {
        std::optional<Image> got;
        for (int i = 0; i < 100; ++i) {
            got = client_->shot(window_);
            if (got && *got == want) return;
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(got);
        ASSERT_EQ(got->w, want.w);
        ASSERT_EQ(got->h, want.h);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < want.rgb.size(); ++i) differ += got->rgb[i] != want.rgb[i];
        FAIL() << differ << " pixels differ from the capture";
    }

    Image capture(const std::string& name) {
        auto img = readCapture(path(name));
        EXPECT_TRUE(img) << name;
        return img.value_or(Image{});
    }

    void toAnimation() {
        key();
        // The first frames are on the screen once the window stops showing the title.
        const Image title = capture("t.png");
        for (int i = 0; i < 200; ++i) {
            auto s = client_->shot(window_);
            if (s && !(*s == title)) return;
            std::this_thread::sleep_for(10ms);
        }
        FAIL() << "the animation did not start";
    }

    void toFinal() {
        toAnimation();
        key();
        ASSERT_TRUE(appears(path("e.png"), 10s));
    }

    // A child on our display, in our directory.
    testing::ChildSetup onDisplay() const {
        testing::ChildSetup setup;
        setup.env = {"DISPLAY=" + x_->display()};
        setup.dir = dir_.path();
        return setup;
    }

    static bool appears(const std::string& file, std::chrono::milliseconds limit) {
        return testing::waitUntil([&] { return std::filesystem::exists(file); }, limit);
    }

    testing::TempDir dir_{"window"};
    std::unique_ptr<Xvfb> x_;
    std::unique_ptr<XClient> client_;
    std::unique_ptr<testing::Child> child_;
    unsigned long window_ = 0;
};

TEST_F(WindowRun, ShowsTitleAnimationAndClosingPageThenExitsOnAKey) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(expectShows(capture("t.png")));

    ASSERT_NO_FATAL_FAILURE(toAnimation());
    // The animation goes on by itself: the window keeps changing.
    auto a = client_->shot(window_);
    std::this_thread::sleep_for(200ms);
    auto b = client_->shot(window_);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(*a == *b);

    key();
    ASSERT_TRUE(appears(path("e.png"), 10s));
    ASSERT_NO_FATAL_FAILURE(expectShows(capture("e.png")));

    key();
    EXPECT_EQ(child_->waitExit(5s), 0) << child_->err();
    EXPECT_EQ(child_->out(), "");
}

// Scales and shapes: whole-pixel scales show each pixel as a block; the EGA
// screen comes out at 4:3 unless its pixels are to stay square.
TEST_F(WindowRun, WindowSizeAndPixelsFollowScaleAndShape) {
    struct Case {
        std::vector<std::string> args;
        int w, h;
        int exactScale;  // 0: stretched, not compared pixel for pixel
    } cases[] = {
        {{"--scale", "2"}, 1280, 960, 2},
        {{"--ega", "--scale", "1", "--square-pixels"}, 640, 350, 1},
        {{"--ega", "--scale", "1"}, 640, 480, 0},
        {{}, 1280, 960, 2},  // default: the largest that fits 1280x1024
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::filesystem::remove(path("t.png"));
        std::vector<std::string> args = c.args;
        if (args.empty()) args = {"--frames", "1"};
        ASSERT_NO_FATAL_FAILURE(start(args, false));
        const Image title = capture("t.png");
        if (c.exactScale) {
            Image want{title.w * c.exactScale, title.h * c.exactScale, {}};
            for (int y = 0; y < want.h; ++y)
                for (int x = 0; x < want.w; ++x)
                    want.rgb.push_back(title.rgb[(y / c.exactScale) * title.w + x / c.exactScale]);
            ASSERT_NO_FATAL_FAILURE(expectShows(want));
        } else {
            auto s = client_->shot(window_);
            ASSERT_TRUE(s);
            EXPECT_EQ(s->w, c.w);
            EXPECT_EQ(s->h, c.h);
        }
        kill(child_->pid(), SIGTERM);
        EXPECT_EQ(child_->waitExit(2s), 143);
        window_ = 0;
    }
}

// The whole screen, with a window manager to grant it or with none (a kiosk,
// xinit): the picture at the largest whole scale with black bars for the rest,
// and keys reach it.
TEST_F(WindowRun, FullscreenFillsTheScreenLetterboxedWithOrWithoutAWindowManager) {
    struct Case {
        bool wm;
        std::string mode;
    } cases[] = {{true, "--fullscreen"}, {true, "--screensaver"}, {false, "--fullscreen"}, {false, "--screensaver"}};
    // One window manager for the cases that have one: a second one started
    // later would be taken for running by the first one's leftovers.
    std::unique_ptr<testing::Child> wm;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + (c.wm ? " under openbox" : " with no window manager"));
        if (c.wm && !wm) {
            if (!testing::installed("openbox")) GTEST_SKIP() << "openbox is needed (scripts/setup.sh)";
            wm = std::make_unique<testing::Child>(std::vector<std::string>{"openbox", "--sm-disable"}, onDisplay());
            ASSERT_TRUE(testing::waitUntil([&] { return client_->windowManagerRunning(); }, 5s));
        }
        if (!c.wm) wm.reset();
        if (c.mode == "--screensaver") {
            child_ = std::make_unique<testing::Child>(
                std::vector<std::string>{testing::programPath(), "--backend", "window", "--screensaver"}, onDisplay());
            // No pages: the animation, wherever it is by now.
            ASSERT_EQ(waitForPicture(*client_, client_->root(), {0, 32, 1280, 960}), "") << child_->err();
            window_ = client_->findWindow("demo3d", 5s);
            ASSERT_NE(window_, 0u);
            ASSERT_TRUE(client_->key(window_, x_->display(), "Shift_L"));
            EXPECT_EQ(child_->waitExit(2s), 0) << child_->err();
        } else {
            std::filesystem::remove(path("t.png"));
            ASSERT_NO_FATAL_FAILURE(start({c.mode}, false));
            const Image title = capture("t.png");
            // 1280x1024 holds 640x480 twice over, 960 rows high: 32 black rows above and below.
            Image want{1280, 1024, std::vector<std::uint32_t>(1280 * 1024, 0)};
            for (int y = 0; y < 960; ++y)
                for (int x = 0; x < 1280; ++x) want.rgb[(y + 32) * 1280 + x] = title.rgb[(y / 2) * title.w + x / 2];
            std::optional<Image> got;
            for (int i = 0; i < 100 && !(got && *got == want); ++i) {
                got = client_->shot(client_->root());
                std::this_thread::sleep_for(20ms);
            }
            ASSERT_TRUE(got);
            EXPECT_TRUE(*got == want) << "the screen is not the title page letterboxed at scale 2";
            ASSERT_NO_FATAL_FAILURE(toAnimation());
            kill(child_->pid(), SIGTERM);
            EXPECT_EQ(child_->waitExit(2s), 143);
        }
        EXPECT_EQ(child_->err(), "");
        child_.reset();
        window_ = 0;
    }
}

enum class Phase { title, animation, final };
enum class End { close, destroy, signal };

struct WindowEnd {
    std::string name;
    Phase phase;
    End end;
    int sig = 0;
    bool crash = false;  // dies of it: no recording is put in place
};

void PrintTo(const WindowEnd& c, std::ostream* os) { *os << c.name; }

std::vector<WindowEnd> windowEnds() {
    const std::pair<const char*, int> signals[] = {
        {"Int", SIGINT},   {"Term", SIGTERM},     {"Hup", SIGHUP},       {"Quit", SIGQUIT},   {"Usr1", SIGUSR1},
        {"Usr2", SIGUSR2}, {"Alrm", SIGALRM},     {"Vtalrm", SIGVTALRM}, {"Prof", SIGPROF},   {"Io", SIGIO},
        {"Pwr", SIGPWR},   {"Stkflt", SIGSTKFLT}, {"Xcpu", SIGXCPU},     {"Rtmin", SIGRTMIN}, {"Rtmax", SIGRTMAX},
    };
    const std::pair<const char*, Phase> phases[] = {
        {"Title", Phase::title}, {"Animation", Phase::animation}, {"Final", Phase::final}};
    std::vector<WindowEnd> cases;
    for (const auto& [phasename, phase] : phases) {
        cases.push_back({std::string("Close") + phasename, phase, End::close});
        cases.push_back({std::string("Destroy") + phasename, phase, End::destroy});
        for (const auto& [signame, sig] : signals)
            cases.push_back({std::string(signame) + phasename, phase, End::signal, sig});
    }
    cases.push_back({"CrashSegv", Phase::animation, End::signal, SIGSEGV, true});
    return cases;
}

class WindowEnding : public WindowRun, public ::testing::WithParamInterface<WindowEnd> {};

// Closed by the window manager, destroyed by another client, or a signal: the
// run ends at once, its capture and recording whole, no temporary file left.
TEST_P(WindowEnding, EndsAtOnceWithWholeFiles) {
    const WindowEnd& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start({"--scale", "1", "--record", "r.gif"}, c.phase == Phase::final));
    if (c.phase == Phase::animation) {
        ASSERT_NO_FATAL_FAILURE(toAnimation());
    } else if (c.phase == Phase::final) {
        ASSERT_NO_FATAL_FAILURE(toFinal());
    }
    const auto t0 = std::chrono::steady_clock::now();
    switch (c.end) {
        case End::close:
            client_->close(window_);
            break;
        case End::destroy:
            client_->destroy(window_);
            break;
        case End::signal:
            kill(child_->pid(), c.sig);
            break;
    }
    EXPECT_EQ(child_->waitExit(2s), c.end == End::signal ? 128 + c.sig : 0) << child_->err();
    // A parent sees it die of the signal, not exit with a number.
    EXPECT_EQ(child_->diedOf(), c.end == End::signal ? c.sig : 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    if (!c.crash) {
        EXPECT_EQ(child_->err(), "");
    }
    for (const std::string& name : dir_.names()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    EXPECT_TRUE(readCapture(path("t.png")));
    if (c.crash) {
        EXPECT_FALSE(std::filesystem::exists(path("r.gif")));
        return;
    }
    testing::DecodedGif gif;
    std::string why;
    EXPECT_TRUE(testing::decodeGifFile(path("r.gif"), gif, why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Ends, WindowEnding, ::testing::ValuesIn(windowEnds()),
                         [](const auto& info) { return info.param.name; });

// A window of another program's: what the demo draws there, and how it ends.

enum class Handed { hex, decimal, environment, root, rootUnderDaemon, rootAndId };

struct GivenCase {
    std::string name;
    Handed how;
};

void PrintTo(const GivenCase& c, std::ostream* os) { *os << c.name; }

class GivenWindow : public WindowRun, public ::testing::WithParamInterface<GivenCase> {};

// A colour none of the 16 are: what is left of it was not drawn over.
constexpr std::uint32_t kBackground = 0x123456;

// The window is the picture's as --fullscreen's screen is, whatever its size
// becomes; the demo takes no input from it, and SIGTERM ends it, its outputs
// finished, as the daemon expects: dying of the signal.
TEST_P(GivenWindow, DrawsIntoItFollowsItsSizeAndEndsOnSigterm) {
    const GivenCase& c = GetParam();
    const bool root = c.how == Handed::root;
    const unsigned long target = root ? client_->root() : client_->makeWindow(640, 480, kBackground);
    const auto windows = client_->topLevels();

    std::vector<std::string> args{testing::programPath(), "--seed", "4660", "--record", "r.gif"};
    testing::ChildSetup setup = onDisplay();
    const std::string hex = hexId(target);
    switch (c.how) {
        case Handed::hex:
            args.insert(args.end(), {"--window-id", hex});
            break;
        case Handed::decimal:
            args.insert(args.end(), {"--window-id", std::to_string(target)});
            break;
        case Handed::environment:
            setup.env.push_back("XSCREENSAVER_WINDOW=" + hex);
            break;
        case Handed::root:
            args.push_back("--root");
            break;
        case Handed::rootUnderDaemon:
            // The daemon's window is the root there, as for the hacks that come with it.
            args.push_back("--root");
            setup.env.push_back("XSCREENSAVER_WINDOW=" + hex);
            break;
        case Handed::rootAndId:
            // The daemon's preview: its settings add --window-id to the hack's own line.
            args.insert(args.end(), {"--root", "--window-id", hex});
            break;
    }
    child_ = std::make_unique<testing::Child>(args, setup);

    struct Size {
        int w, h;
        Box picture;
    };
    const std::vector<Size> sizes =
        root ? std::vector<Size>{{1280, 1024, {0, 32, 1280, 960}}}
             : std::vector<Size>{
                   {640, 480, {0, 0, 640, 480}}, {1280, 1000, {0, 20, 1280, 960}}, {1000, 480, {180, 0, 640, 480}}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        if (!root) client_->resize(target, size.w, size.h);
        ASSERT_EQ(waitForPicture(*client_, target, size.picture), "") << child_->err();
    }
    // The animation goes on by itself.
    const auto first = client_->shot(target);
    ASSERT_TRUE(first);
    EXPECT_TRUE(testing::waitUntil([&] { return !(client_->shot(target) == first); }, 2s));
    EXPECT_TRUE(client_->canGrab()) << "the demo holds the keyboard or the pointer";
    EXPECT_EQ(client_->topLevels(), windows) << "the demo made a window of its own";

    kill(child_->pid(), SIGTERM);
    EXPECT_EQ(child_->waitExit(2s), 143) << child_->err();
    EXPECT_EQ(child_->diedOf(), SIGTERM) << "the daemon would log an abnormal exit";
    EXPECT_EQ(child_->err(), "");
    EXPECT_TRUE(client_->exists(target));
    testing::DecodedGif gif;
    std::string why;
    EXPECT_TRUE(testing::decodeGifFile(path("r.gif"), gif, why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Handed, GivenWindow,
                         ::testing::Values(GivenCase{"WindowIdInHex", Handed::hex},
                                           GivenCase{"WindowIdInDecimal", Handed::decimal},
                                           GivenCase{"ScreenSaverDaemonsWindow", Handed::environment},
                                           GivenCase{"RootWindow", Handed::root},
                                           GivenCase{"RootUnderTheDaemon", Handed::rootUnderDaemon},
                                           GivenCase{"WindowIdOverRoot", Handed::rootAndId}),
                         [](const auto& info) { return info.param.name; });

// Its owner may take the window away before it stops the demo: that ends the run, whole.
TEST_F(WindowRun, AGivenWindowDestroyedEndsTheRun) {
    const unsigned long target = client_->makeWindow(640, 480, kBackground);
    child_ = std::make_unique<testing::Child>(
        std::vector<std::string>{testing::programPath(), "--window-id", hexId(target), "--record", "r.gif"},
        onDisplay());
    ASSERT_EQ(waitForPicture(*client_, target, {0, 0, 640, 480}), "") << child_->err();
    client_->destroy(target);
    EXPECT_EQ(child_->waitExit(2s), 0) << child_->err();
    EXPECT_EQ(child_->err(), "");
    testing::DecodedGif gif;
    std::string why;
    EXPECT_TRUE(testing::decodeGifFile(path("r.gif"), gif, why)) << why;
}

TEST_F(WindowRun, AWindowThatIsNotThereIsNamed) {
    testing::Child child({testing::programPath(), "--window-id", "0x1fffff0"}, onDisplay());
    EXPECT_EQ(child.waitExit(10s), 1);
    EXPECT_EQ(child.out(), "This program requires EGA or VGA graphics\n");
    EXPECT_EQ(child.err(),
              "demo3d: graphics could not start: cannot draw into X window 0x1fffff0: there is no such window\n");
}

// A screensaver in its own window: the whole screen, until a key, a click or
// the pointer gone further than 8 pixels; a nudge of the desk does not end it.
TEST_F(WindowRun, ScreensaverEndsOnInputButNotOnANudge) {
    if (!testing::installed("openbox")) GTEST_SKIP() << "openbox is needed (scripts/setup.sh)";
    testing::Child wm({"openbox", "--sm-disable"}, onDisplay());
    ASSERT_TRUE(testing::waitUntil([&] { return client_->windowManagerRunning(); }, 5s));
    struct Case {
        std::string name;
        std::vector<std::string> xdotool;  // empty: a key
    } cases[] = {
        {"pointer 9 across", {"mousemove", "209", "200"}},
        {"pointer 6 and 6", {"mousemove", "206", "206"}},
        {"click", {"click", "1"}},
        {"lone shift key", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(xdotool(x_->display(), {"mousemove", "200", "200"}));
        child_ = std::make_unique<testing::Child>(
            std::vector<std::string>{testing::programPath(), "--backend", "window", "--screensaver", "--seed", "4660"},
            onDisplay());
        window_ = client_->findWindow("demo3d", 10s);
        ASSERT_NE(window_, 0u) << child_->err();
        ASSERT_TRUE(testing::waitUntil(
            [&] {
                auto s = client_->shot(window_);
                return s && s->w == 1280 && s->h == 1024;
            },
            5s))
            << "not fullscreen";
        for (const auto& nudge : {std::vector<std::string>{"201", "200"}, {"200", "208"}, {"200", "200"}})
            ASSERT_TRUE(xdotool(x_->display(), {"mousemove", nudge[0], nudge[1]}));
        EXPECT_FALSE(child_->waitExit(500ms)) << "ended on a nudge";
        if (c.xdotool.empty()) {
            ASSERT_TRUE(client_->key(window_, x_->display(), "Shift_L"));
        } else {
            ASSERT_TRUE(xdotool(x_->display(), c.xdotool));
        }
        EXPECT_EQ(child_->waitExit(3s), 0) << child_->err();
        EXPECT_EQ(child_->err(), "");
        child_.reset();
    }
}

// Without a display SDL settles for a driver that shows nothing: that is no window.
TEST(WindowStart, FailsWithTheStartupMessageWhereThereIsNoDisplay) {
    struct Case {
        std::vector<std::string> set, drop;
    } cases[] = {
        {{}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}},
        {{"SDL_VIDEODRIVER=offscreen"}, {"DISPLAY", "WAYLAND_DISPLAY"}},
        {{"SDL_VIDEODRIVER=dummy"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.set));
        testing::ChildSetup setup;
        setup.env = c.set;
        setup.drop = c.drop;
        testing::Child child({testing::programPath(), "--backend", "window"}, setup);
        EXPECT_EQ(child.waitExit(10s), 1);
        EXPECT_EQ(child.out(), "This program requires EGA or VGA graphics\n");
        EXPECT_NE(child.err().find("no display"), std::string::npos) << child.err();
    }
}

// A window that cannot be one is bad input, found before anything starts; a
// daemon's window is for the window backend alone.
TEST(WindowStart, WindowsThatCannotBeNamed) {
    struct Case {
        std::vector<std::string> args;
        std::string env;
        int status;
        std::string says;
    } cases[] = {
        {{"--window-id", "zz"}, "", 2, "--window-id needs an X window id (0x... or decimal), not 'zz'"},
        {{"--window-id", "0x"}, "", 2, "not '0x'"},
        {{"--window-id", "-5"}, "", 2, "not '-5'"},
        {{"--window-id", "0"}, "", 2, "not '0'"},
        {{"--window-id", "0x20000000"}, "", 2, "not '0x20000000'"},
        {{"--window-id", "12 "}, "", 2, "not '12 '"},
        {{"--root", "--window-id", "5"}, "", 1, "an X window was named, but DISPLAY is not set"},
        {{"--root", "--backend", "headless"}, "", 2, "--root is an option of the window backend, not of headless"},
        {{"--backend", "terminal", "--window-id", "5"},
         "",
         2,
         "--window-id is an option of the window backend, not of terminal"},
        {{}, "XSCREENSAVER_WINDOW=0xzz", 2, "XSCREENSAVER_WINDOW needs an X window id (0x... or decimal), not '0xzz'"},
        {{"--backend", "headless", "--frames", "1"}, "XSCREENSAVER_WINDOW=0xzz", 0, ""},
        {{"--window-id", "0x400001"}, "", 1, "an X window was named, but DISPLAY is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " " + c.env);
        testing::ChildSetup setup;
        if (!c.env.empty()) setup.env = {c.env};
        const testing::ProgramOutput run = testing::runProgram(c.args, setup, 10s);
        EXPECT_EQ(run.status, c.status);
        if (c.says.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        }
    }
}

// A display server that refuses: one line, naming it, and nothing from the
// system's libraries.
TEST(WindowStart, ADisplayThatRefusesIsNamed) {
    testing::ChildSetup setup;
    setup.env = {"DISPLAY=:93"};
    setup.drop = {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"};
    if (std::filesystem::exists("/tmp/.X11-unix/X93")) GTEST_SKIP() << "display :93 is served here";
    testing::Child child({testing::programPath(), "--backend", "window"}, setup);
    EXPECT_EQ(child.waitExit(10s), 1);
    EXPECT_EQ(child.out(), "This program requires EGA or VGA graphics\n");
    EXPECT_EQ(child.err(), "demo3d: graphics could not start: cannot open display :93\n");
}

}  // namespace
}  // namespace demo3d::windowtest
