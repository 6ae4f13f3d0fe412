// The command lines Windows starts a screensaver with, read as demo3d's
// options; and the knobs through the registry and back. Run under wine.
#include <cstdio>
#include <string>
#include <vector>

#include "app/screensaver_windows.h"

namespace {

using demo3d::SaverCommand;
using demo3d::SaverKnobs;
using Mode = SaverCommand::Mode;
using Words = std::vector<std::string>;

// Raised by expect() and read once at the end of main(), so a failing case does not stop the later
// ones but still turns the exit status to 1.
int failures = 0;

std::string joined(const Words& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

void expect(bool ok, const std::string& what) {
    if (ok) return;
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
}

}  // namespace

int main() {
    SaverKnobs knobs;
    knobs.delay = 40;
    knobs.objects = 7;
    knobs.fps = true;
    const Words runKnobs = {"--delay", "40", "--objects", "7", "--fps"};
    // Takes its words by value and appends the knobs after them. Options are compared as whole
    // vectors, so the mode's own option must come first, then delay, objects and fps in that
    // order.
    auto with = [&](Words first) {
        first.insert(first.end(), runKnobs.begin(), runKnobs.end());
        return first;
    };

    struct Case {
        Words line;
        Mode mode;
        Words options;            // for run
        unsigned long owner = 0;  // for configure
    };
    // Either / or - starts a switch, in either case, and its number may follow a colon or be the
    // next word. A window number must be there, be numeric and not be 0 for /p, while /c does
    // without one and leaves owner at 0. The last line holds demo3d's own options, which pass
    // through with no knobs added.
    const Case cases[] = {
        {{}, Mode::configure, {}},
        {{"/c"}, Mode::configure, {}},
        {{"/c:1234"}, Mode::configure, {}, 1234},
        {{"/C", "99"}, Mode::configure, {}, 99},
        {{"-c"}, Mode::configure, {}},
        {{"/s"}, Mode::run, with({"--screensaver"})},
        {{"/S"}, Mode::run, with({"--screensaver"})},
        {{"-s"}, Mode::run, with({"--screensaver"})},
        {{"/p", "65636"}, Mode::run, with({"--window-id", "65636"})},
        {{"/p:65636"}, Mode::run, with({"--window-id", "65636"})},
        {{"/P", "12"}, Mode::run, with({"--window-id", "12"})},
        {{"/p"}, Mode::bad, {}},
        {{"/p", "x12"}, Mode::bad, {}},
        {{"/p:0"}, Mode::bad, {}},
        {{"/a"}, Mode::nothing, {}},
        {{"/x"}, Mode::bad, {}},
        {{"s"}, Mode::bad, {}},
        {{"--backend", "headless", "--frames", "3"}, Mode::run, {"--backend", "headless", "--frames", "3"}},
    };
    for (const Case& c : cases) {
        const SaverCommand got = demo3d::readSaverCommandLine(c.line, knobs);
        const std::string name = "'" + joined(c.line) + "'";
        expect(got.mode == c.mode, name + ": wrong mode");
        // Options count only for run and owner only for configure; what the other modes leave in
        // them is not checked.
        if (c.mode == Mode::run) expect(got.options == c.options, name + ": options " + joined(got.options));
        if (c.mode == Mode::configure) expect(got.owner == c.owner, name + ": owner " + std::to_string(got.owner));
        if (c.mode == Mode::bad) expect(!got.why.empty(), name + ": no reason given");
    }

    // Without fps the flag is not passed at all.
    SaverKnobs plain;
    expect(demo3d::readSaverCommandLine({"/s"}, plain).options ==
               Words{"--screensaver", "--delay", "25", "--objects", "19"},
           "default knobs");

    // Saved knobs come back; the defaults first, then others.
    for (const SaverKnobs& k : {SaverKnobs{}, knobs, SaverKnobs{0, 29, false}, SaverKnobs{1000, 1, true}}) {
        // Neighbours in the list differ, so from the second pass on a save that wrote nothing
        // would read back the set before it and fail.
        expect(demo3d::saveKnobs(k), "knobs saved");
        expect(demo3d::loadKnobs() == k, "knobs read back as saved: delay " + std::to_string(k.delay));
    }
    std::printf("%s\n", failures ? "saverline: FAILED" : "saverline: ok");
    return failures ? 1 : 0;
}
