// The program in a real window on a private Xvfb: what it shows, how keys,
// closing and signals end it, and how it fails where there is no display.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <thread>

#include "tests/record/gifread.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"
#include "tests/window/xsession.h"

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
        std::vector<std::string> args{testing::programPath(), "--backend", "window", "--seed", "4660",
                                      "--capture", "title=t.png"};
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

// Fullscreen is the window manager's to grant: with one, the picture fills the
// screen at the largest whole scale, with black bars for the rest.
TEST_F(WindowRun, FullscreenFillsTheScreenLetterboxed) {
    if (!testing::installed("openbox")) GTEST_SKIP() << "openbox is needed (scripts/setup.sh)";
    testing::Child wm({"openbox", "--sm-disable"}, onDisplay());
    for (int i = 0; i < 250 && !client_->windowManagerRunning(); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(client_->windowManagerRunning());
    ASSERT_NO_FATAL_FAILURE(start({"--fullscreen"}, false));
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
    kill(child_->pid(), SIGTERM);
    EXPECT_EQ(child_->waitExit(2s), 143);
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
        {"Int", SIGINT},     {"Term", SIGTERM},     {"Hup", SIGHUP},   {"Quit", SIGQUIT},     {"Usr1", SIGUSR1},
        {"Usr2", SIGUSR2},   {"Alrm", SIGALRM},     {"Vtalrm", SIGVTALRM}, {"Prof", SIGPROF}, {"Io", SIGIO},
        {"Pwr", SIGPWR},     {"Stkflt", SIGSTKFLT}, {"Xcpu", SIGXCPU}, {"Rtmin", SIGRTMIN},   {"Rtmax", SIGRTMAX},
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
        case End::close: client_->close(window_); break;
        case End::destroy: client_->destroy(window_); break;
        case End::signal: kill(child_->pid(), c.sig); break;
    }
    EXPECT_EQ(child_->waitExit(2s), c.end == End::signal ? 128 + c.sig : 0) << child_->err();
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
