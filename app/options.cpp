#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "app/optiontable.h"
#include "scene/state.h"

namespace demo3d {

namespace {

// Whole decimal numbers only: "12x", "1e3" and "" are refused.
bool parseWhole(const std::string& text, long& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// Seconds as digits with at most one decimal point: "2", "0.5", "1.25".
bool parseSeconds(const std::string& text, double& value) {
    const auto point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string part = point == std::string::npos ? "" : text.substr(point + 1);
    auto digits = [](const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; };
    if (whole.empty() || !digits(whole) || !digits(part) || (point != std::string::npos && part.empty())) {
        return false;
    }
#ifdef __EMSCRIPTEN__
    // Its libc++ has no floating-point from_chars; the text is plain digits by now.
    value = std::strtod(text.c_str(), nullptr);
    return true;
#else
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
#endif
}

std::string numberError(const std::string& option, const std::string& text, long lo, long hi) {
    long v;
    if (text.empty()) return option + " needs a number";
    if (!parseWhole(text, v)) return option + " needs a whole number, not '" + text + "'";
    if (v < lo || v > hi) {
        return option + " must be from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " + text;
    }
    return "";
}

// An X window id as xwininfo and the X screen-saver daemon write it (0x1e00007), or decimal.
bool parseWindowId(const std::string& text, unsigned long& id) {
    const bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, id, hex ? 16 : 10);
    // X resource ids have 29 bits.
    return begin != end && ec == std::errc() && ptr == end && id != 0 && id < (1ul << 29);
}

// "window, then terminal": what auto tries, in order.
std::string automaticOrder() {
    std::string order;
    for (const display::BackendType* type : display::backendTypes())
        if (type->automatic) order += std::string(order.empty() ? "" : ", then ") + type->name;
    return order;
}

// One line a backend, for the help's footer.
std::string backendHelp() {
    std::string text = "Backends:\n";
    for (const display::BackendType* type : display::backendTypes()) {
        std::string name = type->name;
        name.resize(std::max<std::size_t>(name.size() + 2, 12), ' ');
        text += "  " + name + type->help + "\n";
    }
    return text;
}

}  // namespace

std::vector<OptionEntry> optionEntries() {
    std::vector<std::string> backends = {"auto"};
    for (const display::BackendType* type : display::backendTypes()) backends.emplace_back(type->name);
    auto value = [](std::string name, std::string valueName, std::string help) {
        return OptionEntry{std::move(name), std::move(valueName), std::move(help), {}, true, false};
    };
    auto flag = [](std::string name, std::string help) {
        return OptionEntry{std::move(name), "", std::move(help), {}, false, false};
    };
    auto choice = [](std::string name, std::vector<std::string> choices, std::string help) {
        return OptionEntry{std::move(name), "", std::move(help), std::move(choices), true, false};
    };
    std::vector<OptionEntry> entries = {
        choice("--backend", backends, "Where to show the demo; auto (the default) tries " + automaticOrder()),
        value("--seed", "S", "Start the random numbers from S (0 to 65535) instead of the clock"),
        value("--frames", "N", "End the animation after frame N (headless: 400)"),
        flag("--ega", "Be an EGA display: 640x350 instead of 640x480"),
        flag("--no-pages", "Skip the title page and the closing page"),
        value("--delay", "MS", "Milliseconds to wait at the end of each frame (0 to 1000, default 25)"),
        value("--objects", "N",
              "How many objects fly (1 to " + std::to_string(kObjectSlots) + ", default " +
                  std::to_string(kFlyingObjects) + ")"),
        flag("--fps", "Show the frames per second in the top-right corner"),
        choice("--term-graphics", {"auto", "braille", "symbols", "sixel", "kitty"},
               "Terminal pictures: auto, braille, symbols, sixel or kitty"),
        value("--scale", "N", "Window: integer scale factor (default: the largest that fits)"),
        flag("--fullscreen", "Window: fill the screen, keeping the picture's shape"),
        flag("--square-pixels", "Window: show 640x350 with square pixels, not at 4:3"),
        value("--window-id", "ID", "Window: draw into this X window (0x... or decimal) until stopped"),
        flag("--root", "Window: draw on the root window (the desktop) until stopped"),
        flag("--screensaver", "No pages; in its own window fullscreen, ended by any input"),
    };
    for (const display::OutputType* type : display::outputTypes()) {
        entries.push_back(value(type->option, type->valueName, type->help));
        entries.back().repeatable = type->repeatable;
    }
    entries.push_back(
        value("--page-hold", "SECONDS", "Headless recording: seconds each page is shown (0 to 60, default 3)"));
    return entries;
}

std::string helpTitle() { return "demo3d: three-dimensional wireframe objects in flight, with a star field."; }

std::string helpFooter() {
    return backendHelp() +
           "\nKeys: any key starts the animation, any key stops it, a last key leaves the closing page.\n"
           "\nAs a screensaver: --screensaver in its own window (ended by any input), or --window-id ID,\n"
           "XSCREENSAVER_WINDOW or --root to draw into a given window until SIGTERM. For the X\n"
           "screen-saver daemon, add to the programs of ~/.xscreensaver:  \"demo3d\"  demo3d --root\n\n"
           "Exit status: 0 a normal run, 1 graphics could not start, 2 bad input,\n"
           "3 an output file could not be written, 128+N ended by signal N (it dies of that signal).";
}

std::string versionText() { return std::string("demo3d ") + DEMO3D_VERSION + "\n"; }

OptionsResult badCommandLine(const std::string& what) {
    OptionsResult result;
    result.outcome = OptionsResult::Outcome::badInput;
    result.message = what + "; try 'demo3d --help'";
    return result;
}

OptionsResult checkOptions(const GivenOptions& given) {
    OptionsResult result;
    Options& o = result.options;
    auto fail = [&](std::string message) {
        result.outcome = OptionsResult::Outcome::badInput;
        result.message = std::move(message);
        return std::move(result);
    };
    auto has = [&](const char* name) { return given.count(name) > 0; };
    // The last value given (a single option is given at most once).
    auto text = [&](const std::string& name, std::string otherwise = "") {
        const auto it = given.find(name);
        return it == given.end() || it->second.empty() ? otherwise : it->second.back();
    };

    o.host.backend = text("--backend", "auto");
    o.host.termGraphics = text("--term-graphics", "auto");
    o.host.ega = has("--ega");
    o.host.fps = has("--fps");
    o.host.fullscreen = has("--fullscreen");
    o.host.squarePixels = has("--square-pixels");
    o.host.rootWindow = has("--root");
    o.host.screensaver = has("--screensaver");

    // The window to draw into: named here, else the one the X screen-saver
    // daemon hands its hacks in the environment. Under the daemon that window
    // is the root a hack run with --root means.
    const bool named = has("--window-id");
    const char* handed = std::getenv("XSCREENSAVER_WINDOW");
    const bool takeHanded = handed && *handed && (o.host.backend == "auto" || o.host.backend == "window");
    if (named && o.host.rootWindow) return fail("--window-id and --root name two windows");
    if (named || takeHanded) {
        o.host.rootWindow = false;
        const std::string id = named ? text("--window-id") : handed;
        if (!parseWindowId(id, o.host.windowId)) {
            return fail(std::string(named ? "--window-id" : "XSCREENSAVER_WINDOW") +
                        " needs an X window id (0x... or decimal), not '" + id + "'");
        }
    }
    if (o.host.windowId != 0 || o.host.rootWindow) {
        if (o.host.backend == "auto") o.host.backend = "window";
        if (o.host.backend != "window") {
            return fail(std::string(named ? "--window-id" : "--root") + " draws in a window, not in the " +
                        o.host.backend + " backend");
        }
    }
    const display::BackendType* chosen = display::findBackendType(o.host.backend);
    const bool virtualClock = chosen && chosen->virtualClock;

    long value = 0;
    if (has("--seed")) {
        const std::string seed = text("--seed");
        if (auto e = numberError("--seed", seed, 0, 65535); !e.empty()) return fail(e);
        parseWhole(seed, value);
        o.run.seed = static_cast<std::uint16_t>(value);
    }
    if (has("--frames")) {
        const std::string frames = text("--frames");
        if (auto e = numberError("--frames", frames, 1, 1000000000); !e.empty()) return fail(e);
        parseWhole(frames, o.run.frames);
    } else if (virtualClock) {
        o.run.frames = 400;  // nobody is there to press a key
    }
    if (has("--scale")) {
        const std::string scale = text("--scale");
        if (auto e = numberError("--scale", scale, 1, 16); !e.empty()) return fail(e);
        parseWhole(scale, value);
        o.host.scale = static_cast<int>(value);
    }
    if (has("--delay")) {
        const std::string delay = text("--delay");
        if (auto e = numberError("--delay", delay, 0, 1000); !e.empty()) return fail(e);
        parseWhole(delay, value);
        o.run.delay = static_cast<unsigned>(value);
    }
    if (has("--objects")) {
        const std::string objects = text("--objects");
        if (auto e = numberError("--objects", objects, 1, kObjectSlots); !e.empty()) return fail(e);
        parseWhole(objects, value);
        o.run.objects = static_cast<int>(value);
    }
    // No key can reach a window the program was given; a screensaver has no pages.
    o.run.pages = !has("--no-pages") && !o.host.screensaver && o.host.windowId == 0 && !o.host.rootWindow;
    double hold = 3;
    if (has("--page-hold")) {
        const std::string pageHold = text("--page-hold");
        if (!parseSeconds(pageHold, hold) || hold > 60) {
            return fail("--page-hold needs seconds from 0 to 60, not '" + pageHold + "'");
        }
    }

    // Pages wait for a key; where waits take no time, their pages are held instead.
    display::RunPlan plan;
    plan.frames = o.run.frames;
    if (virtualClock) plan.pageHold = std::chrono::duration_cast<display::Time>(std::chrono::duration<double>(hold));
    for (const display::OutputType* type : display::outputTypes()) {
        const auto it = given.find(type->option);
        if (it == given.end() || it->second.empty()) continue;
        const std::vector<std::string>& values = it->second;
        if (!o.run.pages && type->option == std::string_view("--capture")) {
            for (const std::string& v : values) {
                const std::string when = v.substr(0, v.find('='));
                if (when == "title" || when == "final") {
                    return fail("--capture " + when + ": there is no " + (when == "title" ? "title" : "closing") +
                                " page in this run (--no-pages, --screensaver or a given window)");
                }
            }
        }
        std::string why;
        auto output = type->make(values, plan, why);
        if (!output) return fail(why);
        o.outputs.push_back(std::move(output));
    }
    if (const std::string twice = display::targetUsedTwice(o.outputs); !twice.empty()) {
        return fail(twice + ": the same file is named for two outputs");
    }
    return result;
}

}  // namespace demo3d
