// The command line: the reader over any table of options, the program's own
// table with what each backend adds, and the program as a user meets it
// (help, version, bad input, a start where no graphics can be had).
#include "app/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "app/commandline.h"
#include "display/backend.h"
#include "display/backends/terminal/settings.h"
#include "display/backends/window/settings.h"
#include "tests/support/child.h"

namespace demo3d {
namespace {

using testing::runProgram;
using Outcome = OptionsResult::Outcome;

// argv for "a b c", as main gets it.
struct Argv {
    // Builds the words first and the pointers last, because each pointer refers to text held in
    // words. For "a b c" the words are demo3d, a, b, c, argc() is 4 and pointers has five entries,
    // the last one null.
    explicit Argv(const std::string& line) : words(testing::words(line)) {
        // Has to come before the pointers are taken: inserting at the front moves the strings
        // already there, and a c_str() taken earlier would no longer point at its word.
        words.insert(words.begin(), "demo3d");
        for (const std::string& w : words) pointers.push_back(w.c_str());
        // main gets argv[argc] as a null pointer, so the reader is given one too; argc() leaves it
        // out of the count.
        pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
    std::vector<std::string> words;
    // These point into words and hold while words is unchanged. A copied Argv would still point
    // into the strings of the one it was copied from.
    std::vector<const char*> pointers;
};

// A table of every kind of field, and one option of a backend the build lacks.
struct Fields {
    // The fields stand before options because members are initialised in the order of declaration,
    // and each option is made with the field it fills. A copy of Fields would carry options made
    // for the original's fields.
    bool flag = false;
    // Seven lies inside -3 to 12 and is no value that a case passes, so a 7 after reading means
    // the field was left alone.
    int count = 7;
    // An optional tells an option left out from one given as 0: "--small=0" has to leave 0 here,
    // not an empty field.
    std::optional<std::uint16_t> small;
    std::chrono::nanoseconds hold{0};
    std::string mode = "a";
    std::optional<std::string> name;
    std::vector<std::string> many;
    std::vector<std::string> once;

    static constexpr const char* kModes[] = {"a", "bb"};
    // The order matters twice. rows() marks the last entry as an absent backend's, so "elsewhere"
    // has to stay last, and the message for "--m" names its candidates in table order, --mode
    // before --many.
    std::vector<process::Option> options = {
        process::Option::flag("flag", "a flag", flag),
        process::Option::whole("count", "N", "an int", count, -3, 12),
        process::Option::whole("small", "S", "an optional number", small, 0, 65535),
        process::Option::seconds("hold", "SECONDS", "seconds", hold, 60),
        process::Option::choice("mode", "a choice", mode, kModes),
        process::Option::text("name", "NAME", "any text", name),
        process::Option::list("many", "X", "as often as given", many, true),
        process::Option::list("once", "X", "at most once", once, false),
        process::Option::flag("elsewhere", "a backend's", flag),
    };
    // The rows point into options, so the Fields must outlive them and options must not grow in
    // the meantime.
    std::vector<OptionRow> rows() const {
        std::vector<OptionRow> rows;
        for (const process::Option& o : options) rows.push_back({&o});
        // The option itself is an ordinary flag; the row is what ties it to another backend.
        // "--elsewhere" is therefore known by name and refused with a message about "distant", not
        // as an unknown option.
        rows.back().absentBackend = "distant";
        return rows;
    }
};

// Whether `args` name an option of the backend `name`, built or not.
bool usesOptionOf(const std::string& args, const char* name) {
    // Stays null when the name is neither built nor absent, or when that backend adds no options;
    // the answer is then false.
    const display::BackendOptions* options = nullptr;
    if (const display::BackendType* type = display::findBackendType(name)) options = type->options;
    for (const display::AbsentBackend& absent : display::absentBackends())
        if (std::string(absent.name) == name) options = absent.options;
    if (!options) return false;
    // A fresh settings object, made just to ask for its option names; nothing is read into it.
    const std::unique_ptr<display::BackendSettings> settings = options->make();
    // Each word is cut at its first '=', so "--scale=2" is compared as "--scale"; without an '='
    // find gives npos and substr keeps the whole word. Shortened names do not match, so the cases
    // have to spell these options out.
    for (const std::string& word : testing::words(args)) {
        for (const process::Option& option : settings->options())
            if (word.substr(0, word.find('=')) == std::string("--") + option.name()) return true;
    }
    return false;
}

// What the command line asked of the window and the terminal, in a build with them.
const display::WindowSettings& window(const Options& o) {
    // at() throws where there is no such entry, and the cast is unchecked, so a case that calls
    // this must name "window" in needs. The reference lasts as long as the settings held by o.
    return static_cast<const display::WindowOptions&>(*o.host.backendSettings.at("window")).settings;
}
const display::TerminalSettings& terminal(const Options& o) {
    // The same conditions hold as for window(): the case must name "terminal" in needs.
    return static_cast<const display::TerminalOptions&>(*o.host.backendSettings.at("terminal")).settings;
}

// Reads each line into new Fields and compares the outcome, then the message of a bad line, then
// the fields. A failing EXPECT lets the remaining cases run, and SCOPED_TRACE names the arguments
// that failed.
TEST(CommandLine, ReaderPutsEachValueIntoItsTypedField) {
    using R = CommandLine::Outcome;
    struct Case {
        const char* args;
        R outcome;
        const char* says;  // for bad: a part of the line
        void (*check)(const Fields&);
    };
    const Case cases[] = {
        {"", R::read, "",
         [](const Fields& f) {
             EXPECT_FALSE(f.flag);
             EXPECT_EQ(f.count, 7);
             EXPECT_FALSE(f.small);
             EXPECT_EQ(f.mode, "a");
             EXPECT_FALSE(f.name);
             EXPECT_TRUE(f.many.empty());
         }},
        {"--flag --count 12 --small=0 --hold 1.25 --mode bb --name=x=y", R::read, "",
         [](const Fields& f) {
             // Both spellings work in one line, "--count 12" and "--small=0". 12 is the upper
             // bound and still accepted, 1.25 seconds is exactly 1250 ms, and the value of --name
             // starts after the first '=', so the second one stays in "x=y".
             EXPECT_TRUE(f.flag);
             EXPECT_EQ(f.count, 12);
             EXPECT_EQ(f.small, std::optional<std::uint16_t>(0));
             EXPECT_EQ(f.hold, std::chrono::milliseconds(1250));
             EXPECT_EQ(f.mode, "bb");
             EXPECT_EQ(f.name, std::optional<std::string>("x=y"));
         }},
        {"--count=-3 --name= --flag --flag", R::read, "",
         [](const Fields& f) {
             // -3 is the lower bound, and accepted. "--name=" gives empty text, which differs from
             // no name at all. A flag may be repeated, while a second --count is refused further
             // down.
             EXPECT_EQ(f.count, -3);
             EXPECT_EQ(f.name, std::optional<std::string>(""));
             EXPECT_TRUE(f.flag);
         }},
        // The next word is the value, whatever it looks like.
        {"--name --flag --many -1 --many=--x --once 3 --many 2", R::read, "",
         [](const Fields& f) {
             // --name takes "--flag" as its text, so the flag stays false. The list keeps the
             // order of the command line, "-1", "--x", "2", even with --once between two of its
             // values.
             EXPECT_EQ(f.name, std::optional<std::string>("--flag"));
             EXPECT_FALSE(f.flag);
             EXPECT_EQ(f.many, (std::vector<std::string>{"-1", "--x", "2"}));
             EXPECT_EQ(f.once, std::vector<std::string>{"3"});
         }},
        // An unambiguous beginning is the option, as getopt_long has it.
        {"--sm 9 --ho=2", R::read, "",
         [](const Fields& f) {
             // "--sm" begins --small alone and "--ho" begins --hold alone; "--m", further down,
             // begins both --mode and --many and is refused.
             EXPECT_EQ(f.small, std::optional<std::uint16_t>(9));
             EXPECT_EQ(f.hold, std::chrono::seconds(2));
         }},
        {"--", R::read, "", nullptr},
        {"--help", R::help, "", nullptr},
        {"--count 3 -h --bogus", R::help, "", nullptr},
        {"-V", R::version, "", nullptr},
        {"-hV", R::help, "", nullptr},
        {"--bogus", R::bad, "unknown option '--bogus'", nullptr},
        {"--bogus=1", R::bad, "unknown option '--bogus'", nullptr},
        {"-x", R::bad, "unknown option '-x'", nullptr},
        {"--m 1", R::bad, "'--m' could be --mode, --many", nullptr},
        {"stray", R::bad, "unexpected argument 'stray'", nullptr},
        {"--flag stray --count 1", R::bad, "unexpected argument 'stray'", nullptr},
        {"-- --flag", R::bad, "unexpected argument '--flag'", nullptr},
        {"-", R::bad, "unexpected argument '-'", nullptr},
        {"--count", R::bad, "--count needs a value", nullptr},
        {"--flag=1", R::bad, "--flag takes no value", nullptr},
        {"--help=1", R::bad, "--help takes no value", nullptr},
        {"--count 1 --count 2", R::bad, "--count is given twice", nullptr},
        {"--once a --once b", R::bad, "--once is given twice", nullptr},
        {"--count 13", R::bad, "--count must be from -3 to 12, not 13", nullptr},
        {"--count 1.5", R::bad, "--count needs a whole number, not '1.5'", nullptr},
        {"--count=", R::bad, "--count needs a number", nullptr},
        {"--small 65536", R::bad, "--small must be from 0 to 65535, not 65536", nullptr},
        {"--hold 60.5", R::bad, "--hold needs seconds from 0 to 60, not '60.5'", nullptr},
        {"--hold .5", R::bad, "not '.5'", nullptr},
        {"--hold 1e3", R::bad, "not '1e3'", nullptr},
        {"--mode c", R::bad, "--mode takes a, bb, not 'c'", nullptr},
        {"--elsewhere", R::bad, "--elsewhere is an option of the distant backend, which this build does not have",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // New for each case, so no value carries over to the next; it has to outlive rows, which
        // points into it.
        Fields fields;
        const std::vector<OptionRow> rows = fields.rows();
        const Argv argv(c.args);
        // The cases run in one process, and getopt keeps its position in global variables. Each
        // call therefore has to begin again at the first word, even when the call before it
        // stopped early, as at -h in "--count 3 -h --bogus".
        const CommandLine read = readCommandLine(rows, argv.argc(), argv.pointers.data());
        EXPECT_EQ(read.outcome, c.outcome) << read.error;
        if (c.outcome == R::bad) {
            // A fragment is enough here, as the hint at the end of a message has its own test
            // below. The reader returns the text without a line break, not even a final one.
            EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
            EXPECT_EQ(read.error.find('\n'), std::string::npos) << read.error;
        }
        if (c.check) c.check(fields);
        // getopt permutes what it reads: that is a copy.
        EXPECT_EQ(Argv(c.args).words, argv.words);
        // Compares addresses, not text: each entry must still be the pointer that was put there.
        // With "--flag stray --count 1", a reader that permuted the caller's array would have
        // moved "stray" to the end.
        for (std::size_t i = 0; i < argv.words.size(); ++i) EXPECT_EQ(argv.pointers[i], argv.words[i].c_str());
    }
}

// --help shows a default as its field holds it when the option is made.
TEST(CommandLine, HelpShowsTheDefaultsOfTheFields) {
    Fields f;
    // Set before the options are made, and to values other than the initial 7 and 0, so "default
    // 9" and "default 1.5" have to come from the fields as they are now.
    f.count = 9;
    f.hold = std::chrono::milliseconds(1500);
    // withDefault() shows the field's value, and withDefault(text) shows the text after a colon in
    // its place. The empty optional has no value to show, so "small" is expected without a range
    // or a default.
    const display::Option options[] = {
        display::Option::whole("count", "N", "an int", f.count, -3, 12).withDefault(),
        display::Option::whole("zero", "N", "an int", f.count, 0, 12).withDefault("as much as fits"),
        display::Option::whole("small", "S", "an optional number", f.small, 0, 65535).withDefault(),
        display::Option::seconds("hold", "SECONDS", "seconds", f.hold, 60).withDefault(),
        display::Option::choice("mode", "a choice", f.mode, Fields::kModes).withDefault(),
    };
    std::vector<OptionRow> rows;
    // Taken by reference because the row keeps the address: a copy made by the loop would be gone
    // before optionLines reads it.
    for (const display::Option& o : options) rows.push_back({&o});
    const std::string lines = optionLines(rows);
    // Each fragment ends in a newline, so nothing more may follow on that line. For "an optional
    // number" this is what shows that no range is printed.
    for (const char* shown : {"an int (-3 to 12, default 9)\n", "an int (0 to 12, default: as much as fits)\n",
                              "an optional number\n", "seconds (0 to 60, default 1.5)\n", "a choice (default a)\n"})
        EXPECT_NE(lines.find(shown), std::string::npos) << shown << " in\n" << lines;
}

// Parse errors point the way on; a value that is wrong is said plainly.
TEST(CommandLine, ParseErrorsEndWithTheWayOn) {
    // The hint goes with lines the reader cannot make sense of, and a choice outside its list
    // counts among them, as "--mode c" shows. A number out of range, or text where seconds belong,
    // gets a message without it.
    const struct {
        const char* args;
        bool tryHelp;
    } cases[] = {
        {"--bogus", true},     {"--mode c", true},    {"--count", true},   {"stray", true},
        {"--elsewhere", true}, {"--count 13", false}, {"--hold x", false},
    };
    for (const auto& c : cases) {
        Fields fields;
        const std::vector<OptionRow> rows = fields.rows();
        const Argv argv(c.args);
        const std::string error = readCommandLine(rows, argv.argc(), argv.pointers.data()).error;
        const std::string tail = kTryHelp;
        // The lengths are compared first because the subtraction is unsigned: for an error shorter
        // than the hint it would wrap around, and compare() would throw out_of_range.
        const bool ends =
            error.size() >= tail.size() && error.compare(error.size() - tail.size(), tail.size(), tail) == 0;
        EXPECT_EQ(ends, c.tryHelp) << c.args << ": " << error;
    }
}

// The program's own table, with what each backend of this build adds, read
// one command line after another in one process.
TEST(CommandLine, TheProgramsOptionsComeToTheirSettings) {
    // Each case sets the environment, parses its line, then checks the Options or the message. The
    // needs column lets one table serve builds with different backends.
    struct Case {
        const char* args;
        const char* env;    // XSCREENSAVER_WINDOW, if set
        const char* needs;  // the backend whose options it uses, if any
        Outcome outcome;
        const char* says;  // a part of the message, for bad input
        void (*check)(const Options&);
    };
    const Case cases[] = {
        {"", nullptr, nullptr, Outcome::run, "",
         [](const Options& o) {
             EXPECT_EQ(o.host.backend, "auto");
             EXPECT_FALSE(o.host.ega || o.host.fps || o.host.noPages);
             // Zero stands for no limit. It comes from leaving the option out, since "--frames 0"
             // is refused below.
             EXPECT_EQ(o.run.frames, 0);
             EXPECT_FALSE(o.run.seed);
             EXPECT_TRUE(o.run.pages);
             EXPECT_EQ(o.run.delay, 25u);
             EXPECT_EQ(o.run.objects, kFlyingObjects);
             EXPECT_TRUE(o.outputs.empty());
         }},
        {"--seed 5 --frames 10 --ega --fps --delay 0 --objects 3", nullptr, nullptr, Outcome::run, "",
         [](const Options& o) {
             EXPECT_EQ(o.run.seed, std::optional<std::uint16_t>(5));
             EXPECT_EQ(o.run.frames, 10);
             EXPECT_TRUE(o.host.ega && o.host.fps);
             EXPECT_EQ(o.run.delay, 0u);
             EXPECT_EQ(o.run.objects, 3);
         }},
        {"--seed=65535 --frames=1 --ega --no-pages --ega", nullptr, nullptr, Outcome::run, "",
         [](const Options& o) {
             // 65535 is the largest seed, and the most a uint16_t holds. --no-pages clears
             // run.pages, which is otherwise on, and a repeated --ega is accepted.
             EXPECT_EQ(o.run.seed, std::optional<std::uint16_t>(65535));
             EXPECT_EQ(o.run.frames, 1);
             EXPECT_FALSE(o.run.pages);
         }},
        // Nobody is there to press the key that ends the animation.
        {"--backend headless", nullptr, nullptr, Outcome::run, "",
         [](const Options& o) { EXPECT_EQ(o.run.frames, 400); }},
        {"--backend=headless --frames 7", nullptr, nullptr, Outcome::run, "",
         [](const Options& o) { EXPECT_EQ(o.run.frames, 7); }},
        {"--backend headless --capture 1=a.png --capture=title=b.png --record c.gif --page-hold 1.5", nullptr, nullptr,
         Outcome::run, "", [](const Options& o) { EXPECT_EQ(o.outputs.size(), 2u); }},
        {"--backend terminal --term-graphics braille", nullptr, "terminal", Outcome::run, "",
         [](const Options& o) { EXPECT_EQ(terminal(o).termGraphics, "braille"); }},
        // Read again: its settings start over.
        {"--backend headless", nullptr, "terminal", Outcome::run, "",
         [](const Options& o) { EXPECT_EQ(terminal(o).termGraphics, "auto"); }},
        {"--scale 2 --fullscreen --square-pixels", nullptr, "window", Outcome::run, "",
         [](const Options& o) {
             const display::WindowSettings& w = window(o);
             EXPECT_EQ(w.scale, 2);
             EXPECT_TRUE(w.fullscreen && w.squarePixels);
             // These three options shape a window without demanding one: the backend stays auto
             // and the pages stay on. --root and --window-id, below, change both.
             EXPECT_EQ(o.host.backend, "auto");
             EXPECT_TRUE(o.run.pages);
         }},
        {"", nullptr, "window", Outcome::run, "",
         [](const Options& o) {
             const display::WindowSettings& w = window(o);
             // No scale given is 0, a value outside the option's own range of 1 to 16, so it
             // cannot be confused with a scale that was asked for.
             EXPECT_EQ(w.scale, 0);
             EXPECT_FALSE(w.fullscreen || w.squarePixels || w.rootWindow || w.screensaver);
             EXPECT_EQ(w.windowId, 0u);
         }},
        // No key can reach a given window, so no pages; auto means the window.
        {"--window-id 0x1e00007", nullptr, "window", Outcome::run, "",
         [](const Options& o) {
             // An id is read as hexadecimal after 0x and as decimal otherwise, as "--window-id 7"
             // shows below.
             EXPECT_EQ(window(o).windowId, 0x1e00007u);
             EXPECT_EQ(o.host.backend, "window");
             EXPECT_FALSE(o.run.pages);
         }},
        {"--root", nullptr, "window", Outcome::run, "",
         [](const Options& o) {
             EXPECT_TRUE(window(o).rootWindow);
             EXPECT_EQ(o.host.backend, "window");
             EXPECT_FALSE(o.run.pages);
         }},
        // The daemon's settings add --window-id to a hack's own line: the id wins, in either order.
        {"--root --window-id 0x1e00007", nullptr, "window", Outcome::run, "",
         [](const Options& o) {
             // The id also clears rootWindow, so the settings end up naming one window, not two.
             EXPECT_EQ(window(o).windowId, 0x1e00007u);
             EXPECT_FALSE(window(o).rootWindow);
             EXPECT_EQ(o.host.backend, "window");
         }},
        {"--window-id 7 --root", nullptr, "window", Outcome::run, "",
         [](const Options& o) {
             EXPECT_EQ(window(o).windowId, 7u);
             EXPECT_FALSE(window(o).rootWindow);
         }},
        // Under the daemon, its window is the root a hack is told of.
        {"--root", "0x400001", "window", Outcome::run, "",
         [](const Options& o) {
             // --root takes the id from the variable and is itself cleared. The next two cases
             // bound the rule: an explicit "--window-id 12" wins over the variable, and with the
             // headless backend the variable leaves windowId at 0.
             EXPECT_EQ(window(o).windowId, 0x400001u);
             EXPECT_FALSE(window(o).rootWindow);
         }},
        {"--window-id 12", "0x400001", "window", Outcome::run, "",
         [](const Options& o) { EXPECT_EQ(window(o).windowId, 12u); }},
        {"--backend headless", "0x400001", "window", Outcome::run, "",
         [](const Options& o) { EXPECT_EQ(window(o).windowId, 0u); }},
        {"--screensaver", nullptr, "window", Outcome::run, "",
         [](const Options& o) {
             EXPECT_TRUE(window(o).screensaver);
             // Unlike --root, --screensaver leaves the choice of backend open, yet it drops the
             // pages as well.
             EXPECT_EQ(o.host.backend, "auto");
             EXPECT_FALSE(o.run.pages);
         }},
        {"--help", nullptr, nullptr, Outcome::exitOk, "", nullptr},
        {"-V", nullptr, nullptr, Outcome::exitOk, "", nullptr},
        {"--seed -1", nullptr, nullptr, Outcome::badInput, "--seed must be from 0 to 65535, not -1", nullptr},
        {"--seed --ega", nullptr, nullptr, Outcome::badInput, "not '--ega'", nullptr},
        {"--ega=false", nullptr, nullptr, Outcome::badInput, "--ega takes no value", nullptr},
        {"--frames 0", nullptr, nullptr, Outcome::badInput, "--frames must be from 1 to 1000000000", nullptr},
        {"--seed 1 --seed 2", nullptr, nullptr, Outcome::badInput, "--seed is given twice", nullptr},
        {"--record a.gif --record b.gif", nullptr, nullptr, Outcome::badInput, "--record is given twice", nullptr},
        {"--backend", nullptr, nullptr, Outcome::badInput, "--backend needs a value", nullptr},
        {"--backend pigeon", nullptr, nullptr, Outcome::badInput, "--backend takes auto, ", nullptr},
        {"--term-graphics ascii", nullptr, "terminal", Outcome::badInput, "--term-graphics takes auto, braille",
         nullptr},
        {"--capture 0=a.png", nullptr, nullptr, Outcome::badInput, "not '0'", nullptr},
        {"--capture a.png", nullptr, nullptr, Outcome::badInput, "--capture needs WHEN=FILE", nullptr},
        {"--record a.png --capture title=a.png", nullptr, nullptr, Outcome::badInput, "the same file", nullptr},
        {"--no-pages --capture final=a.png", nullptr, nullptr, Outcome::badInput, "no closing page", nullptr},
        {"--root --capture title=a.png", nullptr, "window", Outcome::badInput, "no title page", nullptr},
        {"--backend headless --page-hold 60.5", nullptr, nullptr, Outcome::badInput, "--page-hold", nullptr},
        {"--scale 17", nullptr, "window", Outcome::badInput, "--scale must be from 1 to 16, not 17", nullptr},
        {"--window-id 0x", nullptr, "window", Outcome::badInput, "--window-id needs an X window id", nullptr},
        {"", "0xzz", "window", Outcome::badInput, "XSCREENSAVER_WINDOW needs an X window id", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args) + (c.env ? std::string(" with XSCREENSAVER_WINDOW=") + c.env : ""));
        // Set or cleared for each case, so that neither the case before nor the environment the
        // tests were started in decides the result. This has to come before parseOptions, whose
        // result depends on the variable.
        if (c.env) {
            ::setenv("XSCREENSAVER_WINDOW", c.env, 1);
        } else {
            ::unsetenv("XSCREENSAVER_WINDOW");
        }
        const Argv argv(c.args);
        const OptionsResult r = parseOptions(argv.argc(), argv.pointers.data());
        // A case whose backend is not built is still tested in part. If its line uses one of that
        // backend's options, the refusal by name is expected, even for "--scale 17", where the
        // value is wrong too. A line such as "--backend headless" uses none and is passed over.
        if (c.needs && !display::findBackendType(c.needs)) {
            // A backend this build lacks: its options are refused by name.
            if (usesOptionOf(c.args, c.needs)) {
                EXPECT_EQ(r.outcome, Outcome::badInput);
                EXPECT_NE(r.message.find(std::string("is an option of the ") + c.needs +
                                         " backend, which this build does not have"),
                          std::string::npos)
                    << r.message;
            }
            continue;
        }
        EXPECT_EQ(r.outcome, c.outcome) << r.message;
        if (c.outcome == Outcome::badInput) {
            EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        }
        // Goes by the outcome that came back, not the expected one: after a failed EXPECT above,
        // checking options from a line that was refused would only add misleading failures.
        if (r.outcome == Outcome::run && c.check) c.check(r.options);
    }
    ::unsetenv("XSCREENSAVER_WINDOW");
}

// One rule for every backend's option: given with another backend, it is
// refused by name; with auto, one of a backend auto may choose is taken.
TEST(CommandLine, AnOptionOfAnotherBackendIsRefusedByName) {
    struct Case {
        const char* args;
        // All of them have to be built, because an option of an absent backend gets a different
        // message, about the build, which the table above covers.
        std::vector<const char*> needs;  // the backends it names; skipped where one is not built
        const char* says;                // the message, or null: it is taken
    };
    const Case cases[] = {
        {"--backend headless --scale 2", {"window"}, "--scale is an option of the window backend, not of headless"},
        {"--backend headless --fullscreen", {"window"}, "--fullscreen is an option of the window backend"},
        {"--backend headless --square-pixels", {"window"}, "--square-pixels is an option of the window backend"},
        {"--backend headless --screensaver", {"window"}, "--screensaver is an option of the window backend"},
        {"--root --backend headless", {"window"}, "--root is an option of the window backend, not of headless"},
        {"--backend terminal --window-id 5",
         {"window", "terminal"},
         "--window-id is an option of the window backend, not of terminal"},
        {"--backend headless --term-graphics braille",
         {"terminal"},
         "--term-graphics is an option of the terminal backend, not of headless"},
        {"--backend window --term-graphics sixel",
         {"window", "terminal"},
         "--term-graphics is an option of the terminal backend, not of window"},
        {"--backend terminal --scale 2", {"window", "terminal"}, "--scale is an option of the window backend"},
        // Pages are held only where waits take no time.
        {"--backend terminal --page-hold 1",
         {"terminal"},
         "--page-hold is an option of the headless backend, not of terminal"},
        {"--backend window --page-hold 1", {"window"}, "--page-hold is an option of the headless backend"},
        {"--page-hold 1", {}, "--page-hold is an option of the headless backend, which auto does not choose"},
        // The first that does not apply is named.
        {"--backend headless --term-graphics kitty --scale 2", {"window", "terminal"}, "--term-graphics is"},
        {"--backend headless --page-hold 1", {}, nullptr},
        {"--backend window --scale 2 --fullscreen --root", {"window"}, nullptr},
        {"--backend terminal --term-graphics sixel", {"terminal"}, nullptr},
        {"--scale 2 --term-graphics braille", {"window", "terminal"}, nullptr},
        {"--screensaver", {"window"}, nullptr},
    };
    ::unsetenv("XSCREENSAVER_WINDOW");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        if (std::any_of(c.needs.begin(), c.needs.end(), [](const char* n) { return !display::findBackendType(n); }))
            continue;
        const Argv argv(c.args);
        const OptionsResult r = parseOptions(argv.argc(), argv.pointers.data());
        // A null says has to leave the loop here, as find() below cannot take a null pointer.
        if (!c.says) {
            EXPECT_EQ(r.outcome, Outcome::run) << r.message;
            continue;
        }
        EXPECT_EQ(r.outcome, Outcome::badInput);
        // Position 0 means that the message opens with the fragment. This is how the order is
        // tested: for "--term-graphics kitty --scale 2" it has to open with --term-graphics.
        EXPECT_EQ(r.message.find(c.says), 0u) << r.message;
    }
}

// Runs the program itself, one process for each line, so the exit status, stderr and stdout are
// judged as a shell would see them.
TEST(CommandLine, BadInputIsExitTwoWithOneLine) {
    struct Case {
        const char* args;
        // Kept short so that it fits more than one wording. "--scale 0" with headless is wrong by
        // its range and by its backend, and the window backend may not be built; the refusal has
        // to name --scale in each case.
        const char* mentions;
    };
    // Some of these lines are well formed and fail on their meaning, such as a capture of frame 11
    // in a run of 10, or a file in a folder that does not exist. They end with the same status 2.
    const Case cases[] = {
        {"--bogus", "--bogus"},
        {"--seed", "--seed"},
        {"--seed x12", "x12"},
        {"--seed 65536", "65535"},
        {"--seed -1", "--seed"},
        {"--frames 0", "--frames"},
        {"--frames 12x", "12x"},
        {"--backend carrier-pigeon", "--backend"},
        {"--backend headless --capture banner=a.png", "banner"},
        {"--backend headless --frames 10 --capture 11=a.png", "11"},
        {"--backend headless --capture 0=a.png", "0"},
        {"--backend headless --capture title", "WHEN=FILE"},
        {"--backend headless --capture title=/nonexistent-dir/a.png", "/nonexistent-dir/a.png"},
        {"--backend headless --capture title=/", "/"},
        {"--backend headless --scale 0", "--scale"},
        {"--backend headless --delay 1001", "1000"},
        {"--backend headless --delay -1", "--delay"},
        {"--backend headless --delay 2.5", "2.5"},
        {"--backend headless --delay", "--delay"},
        {"--backend headless --objects 0", "--objects"},
        {"--backend headless --objects 30", "29"},
        {"--backend headless --objects many", "many"},
        {"--backend headless --no-pages --capture title=a.png", "title"},
        {"--backend headless --no-pages --capture 5=b.png --capture final=a.png", "final"},
        {"--backend headless stray", "stray"},
        {"--backend headless --fps=yes", "--fps"},
    };
    for (const Case& c : cases) {
        const testing::ProgramOutput r = runProgram(testing::words(c.args));
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(r.err.find("demo3d: "), 0u) << c.args;
        // One newline, together with the prefix at position 0, means that stderr holds a single
        // message and nothing before it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

TEST(CommandLine, HelpAndVersion) {
    // Every option of the table, a backend's too, and a line for each backend.
    for (const char* flag : {"--help", "-h"}) {
        const testing::ProgramOutput help = runProgram({flag});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_NE(help.out.find("  -h, --help "), std::string::npos);
        EXPECT_NE(help.out.find("  -V, --version "), std::string::npos);
        // The program's own options are listed by hand, so a new one has to be added here to be
        // tested. Those of the backends are collected below from the build, and need no change
        // here.
        std::vector<std::string> names = {"--backend", "--seed",     "--frames", "--capture", "--record", "--page-hold",
                                          "--ega",     "--no-pages", "--delay",  "--objects", "--fps"};
        for (const display::BackendType* type : display::backendTypes()) {
            EXPECT_NE(help.out.find(std::string("  ") + type->name + " "), std::string::npos) << type->name;
            if (!type->options) continue;
            // The names are copied into strings, because the settings and their options are gone
            // at the end of each turn of the loop.
            const std::unique_ptr<display::BackendSettings> settings = type->options->make();
            for (const process::Option& option : settings->options())
                names.push_back(std::string("--") + option.name());
        }
        for (const std::string& name : names) EXPECT_NE(help.out.find("  " + name), std::string::npos) << name;
        // This is npos when the help has no such line, which is an error only if a backend is
        // absent; hence the ASSERT inside the loop. Searching from this position keeps a name
        // mentioned earlier in the help from counting.
        const std::size_t lacks = help.out.find("Not in this build: ");
        for (const display::AbsentBackend& absent : display::absentBackends()) {
            ASSERT_NE(lacks, std::string::npos);
            EXPECT_NE(help.out.find(absent.name, lacks), std::string::npos) << absent.name;
        }
    }
    for (const char* flag : {"--version", "-V"}) {
        const testing::ProgramOutput version = runProgram({flag});
        EXPECT_EQ(version.status, 0) << flag;
        // rfind with position 0 looks at the start alone: it gives 0 if the output begins with
        // "demo3d " and npos otherwise.
        EXPECT_EQ(version.out.rfind("demo3d ", 0), 0u) << flag;
    }
    // An option it does not know points the way on.
    const testing::ProgramOutput unknown = runProgram({"--bogus"});
    EXPECT_EQ(unknown.status, 2);
    const std::string tail = "try 'demo3d --help'\n";
    // min keeps the subtraction from wrapping around: if stderr is shorter than the hint, substr
    // starts at 0 and the comparison fails with the text shown, instead of throwing.
    EXPECT_EQ(unknown.err.substr(unknown.err.size() - std::min(unknown.err.size(), tail.size())), tail) << unknown.err;
}

// Help that cannot be written is an error, as it is for the system's tools.
TEST(CommandLine, HelpOrVersionThatCannotBeWrittenIsStatusOne) {
    for (const char* flag : {"--help", "--version"}) {
        SCOPED_TRACE(flag);
        // /dev/full can be opened, but each write to it fails with ENOSPC. The words after the
        // script become $0 and $1, so the program's path needs no escaping in the script, and exec
        // puts the program in the shell's place, so the status waited for is its own.
        testing::Child child({"sh", "-c", "exec \"$0\" \"$1\" >/dev/full", testing::programPath(), flag});
        const std::optional<int> status = child.waitExit(testing::milliseconds(30000));
        // ASSERT rather than EXPECT, because reading an empty optional in the next line would be
        // undefined.
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 1);
        // Compares the whole of stderr, so the error has to be reported exactly once, with the
        // system's text for ENOSPC.
        EXPECT_EQ(child.err(), "demo3d: write error: No space left on device\n");
    }
}

TEST(CommandLine, NoGraphicsGivesTheMessageAndStatusOne) {
    // No display, no terminal (stdin is /dev/null): nothing can start, and
    // outputs asked for leave nothing behind and add no complaint of their own.
    testing::TempDir dir;
    // The first entry is a run without arguments; the second asks for a recording and a capture,
    // which must not change the messages or the status.
    std::vector<std::vector<std::string>> cases = {
        {}, {"--record", dir.file("r.gif"), "--capture", "title=" + dir.file("t.png")}};
    // Added only where the backend is built: elsewhere, asking for it would be bad input with
    // status 2, not a failed start with status 1.
    if (display::findBackendType("window")) cases.push_back({"--backend", "window"});
    for (const std::vector<std::string>& args : cases) {
        const testing::ProgramOutput r = runProgram(args);
        EXPECT_EQ(r.status, 1) << ::testing::PrintToString(args);
        // The notice goes to stdout and the reason to stderr, so each stream is checked by itself.
        EXPECT_EQ(r.out, "This program requires EGA or VGA graphics\n");
        EXPECT_EQ(r.err.find("demo3d: graphics could not start: "), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // The folder is shared by the runs and outlives them, so a file left by any of them, even an
    // empty one, would still be found here.
    EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace demo3d
