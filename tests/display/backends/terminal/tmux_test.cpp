// The program in a real terminal: tmux runs it in a 160x50 pane, the test
// types keys and sends signals, reads the pane, and checks the terminal is
// given back as it was. Every wait polls with a timeout.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/gifread.h"
#include "tests/support/png.h"
#include "tests/support/slowterminal.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command; its standard output, and its status in `status`.
std::string shell(const std::string& command, int* status = nullptr) {
    demo3d::testing::Child child({"sh", "-c", command});
    const auto st = child.waitExit(30s);
    if (status) *status = st.value_or(-1);
    return child.out();
}

std::string readFile(const fs::path& p) { return demo3d::testing::readFile(p.string()); }

bool eventually(const std::function<bool()>& ok, std::chrono::milliseconds timeout = 15s) {
    return demo3d::testing::waitUntil(ok, timeout);
}

const char kTitle[] = "THREE DIMENSIONAL GRAPHIC ANIMATION DEMO";
const char kBegin[] = "Press any key to begin";
const char kClosing[] = "MARKETING ANNOUNCEMENT";

// One tmux server of our own, its socket in the test's folder (so nothing is
// left behind), one pane with an interactive shell, in which a script runs the
// program (with `args` added, and `env`, NAME=value words, in its environment)
// and notes what the test checks.
class Pane {
public:
    explicit Pane(int cols = 160, int rows = 50, const std::string& args = "", const std::string& env = "") {
        dir_ = temp_.path();
        tmux_ = "env -u TMUX tmux -S " + quote((dir_ / "tmux.sock").string()) + " -f /dev/null";
        std::ofstream(dir_ / "run.sh")
            << "ulimit -c 0\n"
            // The program dies of its Ctrl-C; without a trap this script would die of it too.
            << "trap : INT\n"
            << "cd " << quote(dir_.string()) << "\n"
            << "stty -g > " << quote((dir_ / "before").string()) << "\n"
            << "sh -c 'echo $$ > \"$1\"; exec env " << env << " \"$2\" --backend terminal --seed 4660 " << args
            << "' _ " << quote((dir_ / "pid").string()) << " " << quote(demo3d::testing::programPath()) << "\n"
            << "echo $? > " << quote((dir_ / "status.tmp").string()) << "\n"
            << "stty -g > " << quote((dir_ / "after").string()) << "\n"
            << "mv " << quote((dir_ / "status.tmp").string()) << " " << quote((dir_ / "status").string()) << "\n";
        cols_ = cols;
        rows_ = rows;
        int st = 0;
        shell(tmux_ + " new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -s demo " +
                  quote("env -u COLORTERM PS1='$ ' bash --norc --noprofile -i"),
              &st);
        started_ = st == 0;
    }
    ~Pane() { shell(tmux_ + " kill-server"); }
    bool started() const { return started_; }

    void type(const std::string& line) {
        shell(tmux_ + " send-keys -t demo -l " + quote(line));
        keys("Enter");
    }
    void keys(const std::string& names) { shell(tmux_ + " send-keys -t demo " + names); }
    std::string tty() { return shell(tmux_ + " display -p -t demo '#{pane_tty}'"); }
    void resize(int cols, int rows) {
        shell(tmux_ + " resize-window -t demo -x " + std::to_string(cols) + " -y " + std::to_string(rows));
    }
    std::string screen() { return shell(tmux_ + " capture-pane -p -t demo"); }
    // The pane as its cells show, line characters included (a capture with
    // its escape sequences, drawn again).
    demo3d::testing::ScreenModel model() {
        std::string captured = shell(tmux_ + " capture-pane -p -e -t demo"), lines, ignored;
        for (const char c : captured) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
        demo3d::testing::ScreenModel m(cols_, rows_);
        m.feed(lines, ignored);
        return m;
    }
    bool shows(const std::string& text) { return screen().find(text) != std::string::npos; }
    // "alternate cursor" as tmux sees the pane: "0 1" when given back.
    std::string modes() { return shell(tmux_ + " display -p -t demo '#{alternate_on} #{cursor_flag}'"); }

    void start() { type("bash " + quote((dir_ / "run.sh").string())); }
    bool waitFor(const std::string& text) {
        return eventually([&] { return shows(text); });
    }
    std::string pid() { return readFile(dir_ / "pid"); }
    // The program's state letter in /proc (T: stopped), or 0.
    char processState() {
        const std::string stat = readFile("/proc/" + std::to_string(std::atoi(pid().c_str())) + "/stat");
        const std::size_t paren = stat.rfind(')');
        return paren == std::string::npos || paren + 2 >= stat.size() ? 0 : stat[paren + 2];
    }
    void signal(int sig) {
        const std::string p = pid();
        ASSERT_FALSE(p.empty());
        ::kill(std::stoi(p), sig);
    }
    // The exit status once the program has ended, or -1.
    int status() {
        if (!eventually([&] { return fs::exists(dir_ / "status"); })) return -1;
        return std::stoi(readFile(dir_ / "status"));
    }
    std::string before() { return readFile(dir_ / "before"); }
    std::string after() { return readFile(dir_ / "after"); }
    fs::path dir() const { return dir_; }

    // The pane changes between two captures: the animation runs.
    bool animates() {
        const std::string first = screen();
        return eventually([&] { return screen() != first; }, 5s);
    }

private:
    demo3d::testing::TempDir temp_{"tmux"};
    fs::path dir_;
    std::string tmux_;
    int cols_ = 0, rows_ = 0;
    bool started_ = false;
};

void expectGivenBack(Pane& pane) {
    EXPECT_FALSE(pane.before().empty());
    EXPECT_EQ(pane.after(), pane.before()) << "stty -g differs";
    EXPECT_EQ(pane.modes(), "0 1\n") << "alternate screen left, cursor shown";
}

// From the title page on: a key to animate, one for the closing page, one to end.
void runToTheEnd(Pane& pane) {
    pane.keys("a");
    EXPECT_TRUE(pane.animates());
    pane.keys("b");
    ASSERT_TRUE(pane.waitFor(kClosing));
    pane.keys("c");
    EXPECT_EQ(pane.status(), 0);
    expectGivenBack(pane);
}

// The whole run in each way the terminal draws without pixels.
class Tmux : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!demo3d::testing::installed("tmux")) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(pane.started());
        pane.start();
    }
    Pane pane{160, 50, std::string("--term-graphics ") + GetParam()};
};

TEST_P(Tmux, TitleAnimationClosingAndBack) {
    ASSERT_TRUE(pane.waitFor(kTitle)) << pane.screen();
    EXPECT_TRUE(pane.shows(kBegin));
    // A cursor key sends three bytes; as one key it starts the animation and
    // leaves nothing behind that would stop it at once.
    pane.keys("Up");
    ASSERT_TRUE(eventually([&] { return !pane.shows(kTitle); })) << pane.screen();
    EXPECT_TRUE(pane.animates());
    EXPECT_FALSE(pane.shows(kClosing));
    pane.keys("x");
    ASSERT_TRUE(pane.waitFor(kClosing)) << pane.screen();
    EXPECT_TRUE(pane.shows("obtained by sending $12.95 to"));
    pane.keys("Escape");  // a lone ESC is a key once nothing follows it
    EXPECT_EQ(pane.status(), 0);
    expectGivenBack(pane);
}

TEST_P(Tmux, ResizeRedrawsAtTheNewSize) {
    ASSERT_TRUE(pane.waitFor(kTitle));
    // Half as wide: the title, at columns 60 to 100 before, is only whole
    // again once drawn afresh for 80 columns.
    pane.resize(80, 30);
    ASSERT_TRUE(eventually([&] {
        const std::string s = pane.screen();
        return s.find(kTitle) != std::string::npos && s.find(kBegin) != std::string::npos;
    })) << pane.screen();
    runToTheEnd(pane);
}

TEST_P(Tmux, SuspendAndResumeRedrawsEverything) {
    ASSERT_TRUE(pane.waitFor(kTitle));
    pane.keys("C-z");
    // The shell may say "Stopped" before the program has left the alternate
    // screen (the script around it stops at once), so wait for the state itself.
    ASSERT_TRUE(eventually([&] { return pane.processState() == 'T' && pane.modes() == "0 1\n"; }))
        << pane.screen() << "state " << pane.processState() << "\n"
        << shell("ps -o pid,ppid,stat,wchan:20,comm -t " + pane.tty());
    const std::string stopped = (pane.dir() / "stopped").string();
    pane.type("stty -g > " + quote(stopped));
    ASSERT_TRUE(eventually([&] { return !readFile(stopped).empty(); }));
    EXPECT_EQ(readFile(stopped), pane.before()) << "modes while stopped";
    pane.type("fg");
    // The title page is still: only a full redraw can bring it back.
    ASSERT_TRUE(pane.waitFor(kTitle)) << pane.screen();
    EXPECT_TRUE(pane.shows(kBegin));
    runToTheEnd(pane);
}

INSTANTIATE_TEST_SUITE_P(Modes, Tmux, ::testing::Values("braille", "symbols"),
                         [](const auto& info) { return std::string(info.param); });

TEST(TerminalStartup, FailsWithoutATerminal) {
    // Standard input is /dev/null, standard output a file.
    const demo3d::testing::ProgramOutput r = demo3d::testing::runProgram({"--backend", "terminal"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "This program requires EGA or VGA graphics\n");
    EXPECT_NE(r.err.find("not a terminal"), std::string::npos) << r.err;
}

TEST(TerminalStartup, FailsOnATerminalTooSmall) {
    if (!demo3d::testing::installed("tmux")) GTEST_SKIP() << "tmux is not installed";
    Pane pane(100, 11);
    ASSERT_TRUE(pane.started());
    pane.start();
    EXPECT_EQ(pane.status(), 1);
    EXPECT_TRUE(pane.shows("This program requires EGA or VGA graphics")) << pane.screen();
    EXPECT_TRUE(pane.shows("fewer than 40x12")) << pane.screen();
    expectGivenBack(pane);
}

enum class Phase { title, animation, closing };

// An ending sent in one phase of a run that records and captures: "C-c"
// through the terminal, else the signal sent to the program.
struct StopCase {
    std::string name;
    Phase phase;
    int sig;
    bool crash = false;  // it dies of it, after giving the terminal back
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

std::vector<StopCase> stopCases() {
    const std::pair<const char*, int> stops[] = {
        {"CtrlC", 0},          {"Int", SIGINT},   {"Term", SIGTERM},   {"Hup", SIGHUP},
        {"Quit", SIGQUIT},     {"Usr1", SIGUSR1}, {"Usr2", SIGUSR2},   {"Alrm", SIGALRM},
        {"Vtalrm", SIGVTALRM}, {"Prof", SIGPROF}, {"Io", SIGIO},       {"Pwr", SIGPWR},
        {"Stkflt", SIGSTKFLT}, {"Xcpu", SIGXCPU}, {"Rtmin", SIGRTMIN}, {"Rtmax", SIGRTMAX},
    };
    const std::pair<const char*, Phase> phases[] = {
        {"Title", Phase::title}, {"Animation", Phase::animation}, {"Closing", Phase::closing}};
    std::vector<StopCase> cases;
    for (const auto& [signame, sig] : stops)
        for (const auto& [phasename, phase] : phases) cases.push_back({std::string(signame) + phasename, phase, sig});
    for (const auto& [name, sig] : {std::pair{"Segv", SIGSEGV}, std::pair{"Abrt", SIGABRT}, std::pair{"Bus", SIGBUS}})
        cases.push_back({std::string("Crash") + name, Phase::animation, sig, true});
    return cases;
}

class Stops : public ::testing::TestWithParam<StopCase> {
protected:
    void SetUp() override {
        if (!demo3d::testing::installed("tmux")) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(pane.started());
        pane.start();
    }
    Pane pane{160, 50, "--record r.gif --capture title=t.png"};
};

TEST_P(Stops, EndAtOnceGiveTheTerminalBackAndLeaveWholeFiles) {
    const StopCase& c = GetParam();
    ASSERT_TRUE(pane.waitFor(kTitle));
    if (c.phase != Phase::title) {
        pane.keys("a");
        ASSERT_TRUE(pane.animates());
    }
    if (c.phase == Phase::closing) {
        pane.keys("b");
        ASSERT_TRUE(pane.waitFor(kClosing));
    }
    if (c.sig == 0) {
        pane.keys("C-c");
    } else {
        pane.signal(c.sig);
    }
    EXPECT_EQ(pane.status(), 128 + (c.sig == 0 ? SIGINT : c.sig));
    expectGivenBack(pane);
    EXPECT_FALSE(pane.shows(kTitle)) << pane.screen();
    for (const auto& entry : fs::directory_iterator(pane.dir()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    EXPECT_TRUE(demo3d::testing::readPng((pane.dir() / "t.png").string()));
    if (c.crash) {
        EXPECT_FALSE(fs::exists(pane.dir() / "r.gif"));
        return;
    }
    demo3d::testing::DecodedGif gif;
    std::string why;
    EXPECT_TRUE(demo3d::testing::decodeGifFile((pane.dir() / "r.gif").string(), gif, why)) << why;
    EXPECT_GE(gif.frames.size(), c.phase == Phase::title ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Signals, Stops, ::testing::ValuesIn(stopCases()),
                         [](const auto& info) { return info.param.name; });

TEST_P(Tmux, KeysLeftWhenItEndsAreNotTheShells) {
    ASSERT_TRUE(pane.waitFor(kTitle));
    // Typed while it cannot read them, and it is told to end before it can:
    // they are still waiting when it gives the terminal back.
    pane.signal(SIGSTOP);
    ASSERT_TRUE(eventually([&] { return pane.processState() == 'T'; }));
    pane.keys("-l " + std::string(200, 'q'));
    pane.signal(SIGTERM);
    pane.signal(SIGCONT);
    EXPECT_EQ(pane.status(), 143);
    expectGivenBack(pane);
    pane.type("echo done");
    ASSERT_TRUE(pane.waitFor("done"));
    EXPECT_FALSE(pane.shows("qqqq")) << pane.screen();
}

// The run in a pane whose program sees another locale or terminal name.
struct KindCase {
    const char* name;
    const char* env;
    char32_t topLeft;  // of a page's frame, 0: the program does not draw
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class TmuxKinds : public ::testing::TestWithParam<KindCase> {
protected:
    void SetUp() override {
        if (!demo3d::testing::installed("tmux")) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(pane.started());
        pane.start();
    }
    Pane pane{160, 50, "", GetParam().env};
};

// Every character of the pane is ASCII, or a line where `lines` allows them.
void expectOnly(Pane& pane, bool lines) {
    const demo3d::testing::ScreenModel m = pane.model();
    for (int r = 0; r < m.rows(); ++r)
        for (int c = 0; c < m.cols(); ++c) {
            const char32_t ch = m.at(c, r);
            EXPECT_TRUE(ch < 0x80 || (lines && ch >= U'\u2500' && ch <= U'\u257F'))
                << "U+" << std::hex << static_cast<unsigned>(ch) << " at " << std::dec << c << "," << r;
        }
}

TEST_P(TmuxKinds, DrawsWithWhatItHasOrSaysWhyNot) {
    const KindCase& c = GetParam();
    if (c.topLeft == 0) {
        EXPECT_EQ(pane.status(), 1);
        EXPECT_TRUE(pane.shows("This program requires EGA or VGA graphics")) << pane.screen();
        EXPECT_TRUE(pane.shows("the terminal cannot move its cursor")) << pane.screen();
        EXPECT_FALSE(pane.shows("\x1b")) << pane.screen();
        expectGivenBack(pane);
        return;
    }
    ASSERT_TRUE(pane.waitFor(kTitle)) << pane.screen();
    EXPECT_EQ(pane.model().at(13, 0), c.topLeft) << pane.screen();
    expectOnly(pane, true);
    pane.keys("a");
    ASSERT_TRUE(pane.animates());
    expectOnly(pane, false);
    pane.keys("b");
    ASSERT_TRUE(pane.waitFor(kClosing)) << pane.screen();
    EXPECT_TRUE(pane.shows("obtained by sending $12.95 to"));
    expectOnly(pane, true);
    pane.keys("c");
    EXPECT_EQ(pane.status(), 0);
    expectGivenBack(pane);
}

INSTANTIATE_TEST_SUITE_P(Environments, TmuxKinds,
                         ::testing::Values(KindCase{"CLocale", "LANG=C LC_ALL=C", U'\u250C'},
                                           KindCase{"LinuxConsole", "TERM=linux", U'\u2554'},
                                           KindCase{"Dumb", "TERM=dumb", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TmuxServer, LeavesNoSocketBehind) {
    if (!demo3d::testing::installed("tmux")) GTEST_SKIP() << "tmux is not installed";
    fs::path dir;
    {
        Pane pane;
        ASSERT_TRUE(pane.started());
        dir = pane.dir();
        EXPECT_TRUE(fs::exists(dir / "tmux.sock"));
    }
    EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
