// The program in the terminal emulators Debian ships (xterm as it comes and
// as a VT340, mlterm, kitty, konsole), each on an X display of its own, and
// foot in a headless sway:
// screenshots of the title page, the animation and the closing page, against
// the headless captures of the same seed. Where an emulator or its display
// is missing or does not start, the case is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/png.h"
#include "tests/support/tempdir.h"
#include "tests/support/wlroots.h"
#include "tests/support/xshot.h"

namespace {

using namespace std::chrono_literals;
using demo3d::testing::Shot;

constexpr int kSeed = 4660;
// sway's output for foot, which fills it tiled: the case's cells at 8x16
// pixels (foot's own font decides its cells).
constexpr int kFootCell[2] = {8, 16};

// vt340Small: taking sixel pictures of 320x200 pixels at the most.
enum class Emulator { xterm, vt340, vt340Small, mlterm, kitty, konsole, foot };

struct EmulatorCase {
    const char* name;
    Emulator emulator;
    int cols, rows;
    const char* graphics;  // --term-graphics
    const char* note;      // what the run says on stderr after it, "" nothing
    bool resized = false;  // the window grows to its size once the program runs
};

void PrintTo(const EmulatorCase& c, std::ostream* os) { *os << c.name; }

const EmulatorCase kCases[] = {
    {"XtermBraille", Emulator::xterm, 160, 50, "auto", ""},
    {"XtermAskedForSixel", Emulator::xterm, 160, 50, "sixel",
     "the terminal shows no sixel pictures, so it was drawn with braille instead"},
    {"Vt340Sixel", Emulator::vt340, 160, 50, "auto", ""},
    {"Vt340LargerThanItsLargestPicture", Emulator::vt340, 180, 72, "sixel", ""},
    {"Vt340AskedForKitty", Emulator::vt340, 160, 50, "kitty",
     "the terminal shows no kitty pictures, so it was drawn with sixel pictures instead"},
    {"MltermSixel", Emulator::mlterm, 160, 50, "sixel", ""},
    {"Kitty", Emulator::kitty, 160, 50, "auto", ""},
    {"KittyAskedForSixel", Emulator::kitty, 160, 50, "sixel",
     "the terminal shows no sixel pictures, so it was drawn with kitty pictures instead"},
    {"KonsoleSixel", Emulator::konsole, 120, 40, "sixel", ""},
    {"KonsoleKitty", Emulator::konsole, 120, 40, "auto", ""},
    {"FootSixel", Emulator::foot, 160, 50, "auto", ""},
    // foot answers the question for the largest picture with the window it
    // has then: tiled only once the program has asked, it shows a smaller
    // picture than its window takes, whose rule lies on a text's row.
    {"FootResizedAfterItStarted", Emulator::foot, 120, 40, "auto", "", true},
    {"Vt340TooSmallForTheTexts", Emulator::vt340Small, 160, 50, "sixel",
     "the pictures the terminal takes have no room for the pages' texts, so it was drawn with braille instead"},
};

const char* programOf(Emulator e) {
    switch (e) {
        case Emulator::xterm:
        case Emulator::vt340:
        case Emulator::vt340Small:
            return "xterm";
        case Emulator::mlterm:
            return "mlterm";
        case Emulator::kitty:
            return "kitty";
        case Emulator::konsole:
            return "konsole";
        case Emulator::foot:
            return "foot";
    }
    return "";
}

// The emulator running `command` (a shell line) in a window of cols x rows
// cells, with no scroll bar and no border of the terminal's own colour.
std::vector<std::string> emulatorArgs(const EmulatorCase& c, const std::string& command) {
    const std::string size = std::to_string(c.cols) + "x" + std::to_string(c.rows);
    switch (c.emulator) {
        case Emulator::xterm:
            return {"xterm", "-b", "0", "-geometry", size, "-e", "sh", "-c", command};
        case Emulator::vt340:
            return {"xterm", "-ti", "vt340", "-b", "0", "-geometry", size, "-e", "sh", "-c", command};
        case Emulator::vt340Small:
            return {"xterm", "-ti", "vt340", "-xrm", "XTerm*maxGraphicSize: 320x200", "-b", "0", "-geometry", size,
                    "-e",    "sh",  "-c",    command};
        case Emulator::mlterm:
            return {"mlterm", "--sb=false", "-g", size, "-e", "sh", "-c", command};
        case Emulator::konsole:
            // No scroll bar, no margin, black: only its toolbar stays (shoot() leaves it out).
            return {"konsole",
                    "--separate",
                    "--nofork",
                    "--hide-menubar",
                    "--hide-tabbar",
                    "-p",
                    "TerminalColumns=" + std::to_string(c.cols),
                    "-p",
                    "TerminalRows=" + std::to_string(c.rows),
                    "-p",
                    "ScrollBarPosition=2",
                    "-p",
                    "TerminalMargin=0",
                    "-p",
                    "ColorScheme=Linux",
                    "-e",
                    "sh",
                    "-c",
                    command};
        case Emulator::kitty:
            return {"kitty",
                    "-o",
                    "initial_window_width=" + std::to_string(c.cols) + "c",
                    "-o",
                    "initial_window_height=" + std::to_string(c.rows) + "c",
                    "-o",
                    "remember_window_size=no",
                    "-o",
                    "window_padding_width=0",
                    "-o",
                    "placement_strategy=top-left",
                    "sh",
                    "-c",
                    command};
        case Emulator::foot:
            // Tiled, it is as large as sway's output (see kFootCell).
            return {"foot", "sh", "-c", command};
    }
    return {};
}

bool lit(std::uint32_t rgb) { return std::max({rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255}) > 60; }
bool black(std::uint32_t rgb) { return std::max({rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255}) < 40; }
// The pages' rules are blue, a colour none of their texts has.
bool blue(std::uint32_t rgb) {
    const int r = rgb >> 16 & 255, g = rgb >> 8 & 255, b = rgb & 255;
    return b >= 128 && b > r + 60 && b > g + 60;
}

// The bounding box of what is lit, a few pixels in from the window's edges
// (where a terminal may keep a border of its own).
struct Box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};
constexpr int kInset = 3;
Box litBox(const Shot& s) {
    Box b{s.width, s.height, -1, -1};
    for (int y = kInset; y < s.height - kInset; ++y)
        for (int x = kInset; x < s.width - kInset; ++x)
            if (lit(s.at(x, y)))
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
    return b;
}

// Whether any pixel is lit in [x0, x1) x [y0, y1) of the screen, in 0..1 of
// the picture's box (or of the capture's 640x480).
struct Coarse {
    static constexpr int kW = 32, kH = 24;
    std::vector<std::uint8_t> on = std::vector<std::uint8_t>(kW * kH, 0);
    bool at(int gx, int gy) const { return gx >= 0 && gx < kW && gy >= 0 && gy < kH && on[gy * kW + gx]; }
};
// What is lit inside the page's frame: the texts and rules. The outer tenth
// of each side is the frame's.
template <typename Lit>
Coarse inside(int w, int h, Lit isLit) {
    Coarse c;
    for (int y = h / 12; y < h - h / 12; ++y)
        for (int x = w / 16; x < w - w / 16; ++x)
            if (isLit(x, y)) c.on[(y * Coarse::kH / h) * Coarse::kW + x * Coarse::kW / w] = 1;
    return c;
}

class Emulators : public ::testing::TestWithParam<EmulatorCase> {
protected:
    void SetUp() override {
        const EmulatorCase& c = GetParam();
        if (!demo3d::testing::installed(programOf(c.emulator)))
            GTEST_SKIP() << programOf(c.emulator) << " is not installed (scripts/setup.sh)";
        if (onSway()) {
            for (const char* tool : {"sway", "swaymsg", "grim", "wtype"})
                if (!demo3d::testing::installed(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh)";
            sway_.emplace(std::vector<std::string>{"sway", "-c", "CONFIG"},
                          demo3d::testing::swayConfig(c.cols * kFootCell[0], c.rows * kFootCell[1]) +
                              (c.resized ? "for_window [app_id=foot] floating enable\n" : ""));
            if (!sway_->up()) GTEST_SKIP() << "sway does not start here: " << sway_->why();
        } else {
            if (!demo3d::testing::installed("import") || !demo3d::testing::installed("xdotool"))
                GTEST_SKIP() << "ImageMagick's import or xdotool is not installed (scripts/setup.sh)";
            x_.emplace();
            if (!x_->started()) GTEST_SKIP() << "Xvfb could not start";
        }
        // What the screen holds, headless.
        const auto r = demo3d::testing::runProgram({"--backend", "headless", "--seed", std::to_string(kSeed),
                                                    "--capture", "title=" + dir_.file("title.png"), "--capture",
                                                    "final=" + dir_.file("final.png")});
        ASSERT_EQ(r.status, 0) << r.err;
        title_ = demo3d::testing::readPng(dir_.file("title.png"));
        final_ = demo3d::testing::readPng(dir_.file("final.png"));
        ASSERT_TRUE(title_ && final_);
        const std::string command = "cd '" + dir_.path() + "' && sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' '" +
                                    demo3d::testing::programPath() + "' --backend terminal --seed " +
                                    std::to_string(kSeed) + " --term-graphics " + c.graphics +
                                    " 2> err; echo $? > status.tmp; mv status.tmp status";
        demo3d::testing::ChildSetup setup;
        setup.env = {"LIBGL_ALWAYS_SOFTWARE=1", "LC_ALL=C.UTF-8"};
        if (onSway()) {
            const auto onIt = sway_->env();
            setup.env.insert(setup.env.end(), onIt.begin(), onIt.end());
        } else {
            setup.env.push_back("DISPLAY=" + x_->display());
        }
        setup.drop = {"DISPLAY", "WAYLAND_DISPLAY", "TMUX", "COLORTERM", "TERM"};
        emulator_.emplace(emulatorArgs(c, command), setup);
        if (onSway()) {
            // The program has started once its shell wrote its pid.
            if (!demo3d::testing::waitUntil(
                    [&] {
                        return !demo3d::testing::readFile(dir_.file("pid")).empty() ||
                               emulator_->waitExit(0ms).has_value();
                    },
                    30s) ||
                demo3d::testing::readFile(dir_.file("pid")).empty())
                GTEST_SKIP() << "foot does not start here: " << emulator_->err();
            if (c.resized) {
                // The program's questions are answered well before its title page shows.
                ASSERT_TRUE(demo3d::testing::waitUntil([&] { return litBox(shoot().value_or(Shot{})).x1 >= 0; }, 20s));
                ASSERT_EQ(sway_->tool({"swaymsg", "[app_id=foot] floating disable"}), 0);
            }
            return;
        }
        ASSERT_TRUE(demo3d::testing::waitUntil(
            [&] {
                window_ = demo3d::testing::windowOf(x_->display(), emulator_->pid()).value_or("");
                return !window_.empty();
            },
            20s))
            << "no window: " << emulator_->err();
        // Konsole shows its size over the text for a moment after it opens.
        if (c.emulator == Emulator::konsole) std::this_thread::sleep_for(2500ms);
    }

    // The window's pixels; of konsole's, those below its toolbar (and the
    // toolbar's lower edge).
    std::optional<Shot> shoot() {
        if (onSway()) return sway_->shot();
        auto shot = demo3d::testing::screenshot(x_->display(), window_);
        if (!shot || GetParam().emulator != Emulator::konsole) return shot;
        // Its toolbar is light grey (a gradient), the picture's white pure.
        auto grey = [](std::uint32_t p) {
            return p != 0xFFFFFF && std::min({p >> 16 & 255, p >> 8 & 255, p & 255}) >= 180;
        };
        int top = 0;
        for (; top < shot->height; ++top) {
            int light = 0;
            for (int x = 0; x < shot->width; ++x) light += grey(shot->at(x, top));
            if (light < shot->width / 2) break;
        }
        top = std::min(top + 2, shot->height);
        Shot below{shot->width, shot->height - top, {}};
        below.rgb.assign(shot->rgb.begin() + static_cast<std::ptrdiff_t>(top) * shot->width, shot->rgb.end());
        return below;
    }

    // The window once it has stopped changing (three shots alike, over a
    // few hundred milliseconds) and has something lit.
    Shot settled(const std::string& what) {
        std::optional<Shot> last;
        int alike = 0;
        Shot shot;
        const bool ok = demo3d::testing::waitUntil(
            [&] {
                auto now = shoot();
                if (!now) return false;
                alike = last && last->rgb == now->rgb && litBox(*now).x1 >= 0 ? alike + 1 : 0;
                last = std::move(now);
                if (alike < 2) return false;
                shot = *last;
                return true;
            },
            20s);
        EXPECT_TRUE(ok) << what << " never settled";
        if (ok) keep(shot, what);
        return shot;
    }
    // The window during the animation (which never settles).
    Shot moving() {
        std::this_thread::sleep_for(1500ms);
        auto shot = shoot();
        EXPECT_TRUE(shot);
        if (shot) keep(*shot, "animation");
        return shot.value_or(Shot{});
    }
    // DEMO3D_SHOTS=DIR keeps the screenshots there, to look at.
    void keep(const Shot& shot, const std::string& what) {
        if (const char* d = std::getenv("DEMO3D_SHOTS"))
            demo3d::testing::savePpm(shot, std::string(d) + "/" + GetParam().name + "-" + what + ".ppm");
    }
    void key() {
        // wtype's first key is lost unless it waits a moment before it.
        if (onSway())
            ASSERT_EQ(sway_->tool({"wtype", "-s", "300", "x"}), 0);
        else
            ASSERT_TRUE(demo3d::testing::typeKey(x_->display(), window_, "x"));
    }
    // The window hidden and shown again; on sway, by going to another
    // workspace and back.
    bool remap() {
        if (!onSway()) return demo3d::testing::remap(x_->display(), window_);
        return sway_->tool({"swaymsg", "workspace", "2"}) == 0 && sway_->tool({"swaymsg", "workspace", "1"}) == 0;
    }
    bool onSway() const { return GetParam().emulator == Emulator::foot; }

    // The page's frame on all four edges of the picture, black all around
    // it, and its texts where the capture has them and nowhere else.
    void expectPage(const Shot& shot, const demo3d::testing::Png& capture, const std::string& what) {
        SCOPED_TRACE(what);
        const Box b = litBox(shot);
        ASSERT_GT(b.width(), shot.width / 3) << "no picture";
        ASSERT_GT(b.height(), shot.height / 3) << "no picture";
        // The picture is about 4:3 (a cell grid rounds it).
        EXPECT_NEAR(static_cast<double>(b.width()) / b.height(), 4.0 / 3.0, 0.12);
        // The frame: each edge lit nearly all along, within the outer pixels.
        auto edge = [&](bool horizontal, int at) {
            int best = 0;
            for (int d = 0; d < 3; ++d) {
                int n = 0;
                const int line = at + (at == (horizontal ? b.y0 : b.x0) ? d : -d);
                if (horizontal) {
                    for (int x = b.x0; x <= b.x1; ++x) n += lit(shot.at(x, line));
                } else {
                    for (int y = b.y0; y <= b.y1; ++y) n += lit(shot.at(line, y));
                }
                best = std::max(best, n);
            }
            return static_cast<double>(best) / (horizontal ? b.width() : b.height());
        };
        EXPECT_GT(edge(true, b.y0), 0.9) << "top edge";
        EXPECT_GT(edge(true, b.y1), 0.9) << "bottom edge";
        EXPECT_GT(edge(false, b.x0), 0.9) << "left edge";
        EXPECT_GT(edge(false, b.x1), 0.9) << "right edge";
        // Margins: black, not the terminal's own background.
        int notBlack = 0;
        for (int y = kInset; y < shot.height - kInset; ++y)
            for (int x = kInset; x < shot.width - kInset; ++x)
                if ((x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1) && !black(shot.at(x, y))) ++notBlack;
        EXPECT_EQ(notBlack, 0) << "pixels in the margins that are not black";
        // The rules: the capture's blue lines inside the frame, each shown
        // along most of its length where it belongs, give or take the two
        // grid rows the texts have (the grid below would take a missing rule
        // for a row of the texts next to it).
        const std::vector<std::uint32_t> rgb = capture.rgb();
        for (int y = capture.height / 12; y < capture.height - capture.height / 12; ++y) {
            // Its longest unbroken blue run: a text's letters have gaps.
            int x0 = 0, x1 = -1;
            for (int x = capture.width / 16, from = x; x < capture.width - capture.width / 16; ++x) {
                if (!blue(rgb[static_cast<std::size_t>(y) * capture.width + x]))
                    from = x + 1;
                else if (x - from > x1 - x0)
                    x0 = from, x1 = x;
            }
            if (x1 - x0 < capture.width / 10) continue;
            const int sy = b.y0 + y * b.height() / capture.height, slack = 2 * b.height() / Coarse::kH;
            const int sx0 = b.x0 + x0 * b.width() / capture.width, sx1 = b.x0 + x1 * b.width() / capture.width;
            int shown = 0;
            for (int x = sx0; x <= sx1; ++x) {
                bool any = false;
                for (int yy = std::max(0, sy - slack); yy <= std::min(shot.height - 1, sy + slack) && !any; ++yy)
                    any = blue(shot.at(x, yy));
                shown += any;
            }
            EXPECT_GT(static_cast<double>(shown) / (sx1 - sx0 + 1), 0.6)
                << "the rule on the capture's row " << y << " is missing";
            ++y;  // a rule two pixels high is one rule
        }
        // Texts: compared on a coarse grid over the picture, row by row. A
        // terminal's text is as wide as its font makes it, centred where the
        // capture's is, and on whole terminal rows: two grid rows of slack.
        const Coarse want = inside(capture.width, capture.height, [&](int x, int y) {
            return capture.indices[static_cast<std::size_t>(y) * capture.width + x] != 0;
        });
        const Coarse got =
            inside(b.width(), b.height(), [&](int x, int y) { return lit(shot.at(b.x0 + x, b.y0 + y)); });
        auto span = [](const Coarse& c, int gy, int& lo, int& hi) {
            lo = Coarse::kW, hi = -1;
            for (int gx = 0; gx < Coarse::kW; ++gx)
                if (c.at(gx, gy)) lo = std::min(lo, gx), hi = std::max(hi, gx);
            return hi >= 0;
        };
        // The capture's blocks: runs of grid rows with text, and their span.
        struct Block {
            int top, bottom, lo, hi;
        };
        std::vector<Block> blocks;
        for (int gy = 0; gy < Coarse::kH; ++gy) {
            int lo, hi;
            if (!span(want, gy, lo, hi)) continue;
            if (!blocks.empty() && blocks.back().bottom == gy - 1) {
                Block& k = blocks.back();
                k.bottom = gy, k.lo = std::min(k.lo, lo), k.hi = std::max(k.hi, hi);
            } else {
                blocks.push_back({gy, gy, lo, hi});
            }
        }
        for (const Block& k : blocks) {
            bool found = false;
            for (int gy = k.top - 2; gy <= k.bottom + 2 && !found; ++gy) {
                int l, h;
                found = span(got, gy, l, h) && l <= (k.lo + k.hi) / 2 + 1 && h >= (k.lo + k.hi) / 2 - 1;
            }
            EXPECT_TRUE(found) << "no text where the capture has some, on grid rows " << k.top << " to " << k.bottom;
        }
        for (int gy = 0; gy < Coarse::kH; ++gy)
            for (int gx = 0; gx < Coarse::kW; ++gx) {
                if (!got.at(gx, gy)) continue;
                const bool expected = std::any_of(blocks.begin(), blocks.end(), [&](const Block& k) {
                    return gy >= k.top - 2 && gy <= k.bottom + 2 && gx >= k.lo - 1 && gx <= k.hi + 1;
                });
                EXPECT_TRUE(expected) << "text where the capture has none, at grid " << gx << "," << gy;
            }
        if (HasFailure()) {
            std::string art;
            for (int gy = 0; gy < Coarse::kH; ++gy) {
                for (int gx = 0; gx < Coarse::kW; ++gx) art += want.at(gx, gy) ? '#' : '.';
                art += "   ";
                for (int gx = 0; gx < Coarse::kW; ++gx) art += got.at(gx, gy) ? '#' : '.';
                art += '\n';
            }
            ADD_FAILURE() << "captured (left) and shown (right):\n" << art;
        }
    }

    demo3d::testing::TempDir dir_{"emulator"};
    std::optional<demo3d::testing::Xvfb> x_;
    std::optional<demo3d::testing::Wlroots> sway_;
    std::optional<demo3d::testing::Child> emulator_;
    std::string window_;
    std::optional<demo3d::testing::Png> title_, final_;
};

// Of the grid cells `where`, how full `shot` is, in lit pixels per pixel.
double fullness(const Shot& shot, const Box& b, const std::vector<std::uint8_t>& where) {
    long on = 0, all = 0;
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) {
            const int gx = (x - b.x0) * Coarse::kW / b.width(), gy = (y - b.y0) * Coarse::kH / b.height();
            if (!where[gy * Coarse::kW + gx]) continue;
            ++all;
            on += lit(shot.at(x, y));
        }
    return all == 0 ? 0 : static_cast<double>(on) / static_cast<double>(all);
}

TEST_P(Emulators, TitleAnimationAndClosingAsCaptured) {
    const EmulatorCase& c = GetParam();
    const Shot title = settled("title");
    expectPage(title, *title_, "title page");
    const Box box = litBox(title);
    auto textOf = [](const demo3d::testing::Png& p) {
        return inside(p.width, p.height,
                      [&](int x, int y) { return p.indices[static_cast<std::size_t>(y) * p.width + x] != 0; });
    };
    const Coarse titleText = textOf(*title_), finalText = textOf(*final_);
    key();
    const Shot animation = moving();
    {
        SCOPED_TRACE("animation");
        // Stars and objects in several colours.
        std::vector<std::uint32_t> colours;
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x) {
                const std::uint32_t p = animation.at(x, y);
                if (lit(p) && std::find(colours.begin(), colours.end(), p) == colours.end()) colours.push_back(p);
            }
        EXPECT_GE(colours.size(), 3u) << "no picture in the animation";
        // One thread: a program at its user's process limit draws all the same.
        const std::string pid = demo3d::testing::readFile(dir_.file("pid"));
        const std::string status = demo3d::testing::readFile("/proc/" + pid.substr(0, pid.find('\n')) + "/status");
        EXPECT_NE(status.find("\nThreads:\t1\n"), std::string::npos) << status;
        // Where the title's texts were, the picture is no fuller than the sky.
        EXPECT_LE(fullness(animation, box, titleText.on), 0.3 * fullness(title, box, titleText.on))
            << "the title's texts stay";
    }
    key();
    const Shot closing = settled("closing");
    expectPage(closing, *final_, "closing page");
    {
        // The title's texts where the closing page has none nearby: gone.
        std::vector<std::uint8_t> titleOnly(titleText.on.size(), 0);
        for (int gy = 0; gy < Coarse::kH; ++gy)
            for (int gx = 0; gx < Coarse::kW; ++gx) {
                bool near = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) near = near || finalText.at(gx + dx, gy + dy);
                titleOnly[gy * Coarse::kW + gx] = titleText.at(gx, gy) && !near;
            }
        EXPECT_LE(fullness(closing, box, titleOnly), 0.3 * fullness(title, box, titleOnly))
            << "the closing page is mixed with the title's lines";
    }
    key();
    ASSERT_TRUE(
        demo3d::testing::waitUntil([&] { return !demo3d::testing::readFile(dir_.file("status")).empty(); }, 20s))
        << "the program did not end";
    EXPECT_EQ(demo3d::testing::readFile(dir_.file("status")), "0\n");
    const std::string err = demo3d::testing::readFile(dir_.file("err"));
    EXPECT_EQ(err, std::string(c.note).empty() ? "" : "demo3d: " + std::string(c.note) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Debian, Emulators, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sixel terminals hold a limited number of pictures: mlterm shows no new one
// once about 512 are on its screen, and xterm repaints only its last 16 when
// its window is exposed; kitty is sent edits of the picture it holds. The
// animation must go on changing, and the closing page come back whole after
// its window was unmapped and mapped again.
class Pictures : public Emulators {};

TEST_P(Pictures, KeepChangingAndRepaintEverything) {
    settled("title");
    key();
    const auto start = std::chrono::steady_clock::now();
    Shot before;
    for (const int at : {4, 8, 12}) {
        std::this_thread::sleep_until(start + std::chrono::seconds(at));
        auto shot = shoot();
        ASSERT_TRUE(shot);
        keep(*shot, "animation-" + std::to_string(at) + "s");
        if (!before.rgb.empty()) {
            EXPECT_NE(shot->rgb, before.rgb) << "the picture stopped changing by " << at << " s";
        }
        before = std::move(*shot);
    }
    key();
    settled("closing");
    ASSERT_TRUE(remap());
    expectPage(settled("closing-remapped"), *final_, "closing page, unmapped and mapped again");
    key();
    ASSERT_TRUE(
        demo3d::testing::waitUntil([&] { return !demo3d::testing::readFile(dir_.file("status")).empty(); }, 20s))
        << "the program did not end";
}

INSTANTIATE_TEST_SUITE_P(Debian, Pictures, ::testing::Values(kCases[2], kCases[5], kCases[6], kCases[10]),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
