// What the backend learns of a terminal from its name, the terminfo database
// and the locale: whether it can draw at all, and with which characters.
#include "display/backends/terminal/terminfo.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

namespace demo3d::display::term {
namespace {

// An environment variable set for one test and put back after it.
class ScopedEnv {
public:
    // A null `value` removes the variable for the scope instead of setting it, which lets a table
    // row ask for "unset" with nullptr.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string because the pointer from getenv may no longer be
        // good once setenv or unsetenv changes the environment.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // A variable that was absent is removed again rather than set to "", since the two can mean
    // different things to whatever reads it next.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    // Empty optional: the variable did not exist. An optional holding "" means it existed with no
    // text.
    std::optional<std::string> old_;
};

struct EntryCase {
    const char* term;
    bool known, moves, lineDrawing;
};

TEST(TermInfo, EntriesOfTheDatabase) {
    const EntryCase cases[] = {
        {"xterm-256color", true, true, true},
        {"linux", true, true, true},
        {"screen", true, true, true},
        {"dumb", true, false, false},
        {"no-such-terminal", false, false, false},
        {"", false, false, false},
        {nullptr, false, false, false},
    };
    for (const EntryCase& c : cases) {
        const TermInfo info = lookUpTerm(c.term);
        // A std::string must not be built from a null pointer, so the unset case gets a label of
        // its own.
        const std::string name = c.term ? c.term : "(unset)";
        EXPECT_EQ(info.known, c.known) << name;
        EXPECT_EQ(info.moves, c.moves) << name;
        EXPECT_EQ(info.lineDrawing, c.lineDrawing) << name;
    }
}

TEST(TermInfo, EntriesOfOurOwn) {
    if (!testing::installed("tic")) GTEST_SKIP() << "tic is not installed";
    testing::TempDir dir("terminfo");
    // The stream is a temporary, closed at the end of this statement, so the source is fully
    // written before tic reads it.
    std::ofstream(dir.file("test.src"))
        << "nocup|a terminal that cannot move its cursor,\n\tam, cols#80, bel=^G, cr=\\r,\n"
        << "nolines|xterm without line drawing,\n\tacsc@, use=xterm-256color,\n";
    testing::Child tic({"tic", "-x", "-o", dir.path(), dir.file("test.src")});
    ASSERT_EQ(tic.waitExit(std::chrono::seconds(20)), 0) << tic.err();
    // Declared after `dir`, so it is destroyed first: TERMINFO is put back before the folder it
    // points to goes away.
    ScopedEnv terminfo("TERMINFO", dir.path().c_str());
    const TermInfo nocup = lookUpTerm("nocup");
    EXPECT_TRUE(nocup.known);
    EXPECT_FALSE(nocup.moves);
    EXPECT_NE(cannotDraw("nocup", nocup), "");
    // `acsc@` cancels that one capability ahead of `use=`, and the rest comes from xterm-256color:
    // the cursor still moves but there are no line characters.
    const TermInfo nolines = lookUpTerm("nolines");
    EXPECT_TRUE(nolines.moves);
    EXPECT_FALSE(nolines.lineDrawing);
    EXPECT_EQ(glyphsFor(false, "nolines", nolines), Glyphs::ascii);
}

TEST(TermInfo, WhatCannotDraw) {
    const TermInfo full{true, true, true}, still{true, false, false}, unknown{};
    struct {
        const char* term;
        TermInfo info;
        const char* why;  // "" when it can draw
    } cases[] = {
        {"xterm", full, ""},
        // Not in the database (a newer emulator over SSH): taken for ANSI.
        {"foot-extra", unknown, ""},
        {"dumb", still, "TERM=dumb: the terminal cannot move its cursor"},
        {"dumb", unknown, "TERM=dumb: the terminal cannot move its cursor"},
        {"glasstty", still, "TERM=glasstty: the terminal cannot move its cursor"},
        // A name from outside is shown as text, never as what it would do to the terminal.
        {"x\x1b[2J", still, "TERM=$'x\\e[2J': the terminal cannot move its cursor"},
        {"", unknown, "TERM is not set"},
        {nullptr, unknown, "TERM is not set"},
    };
    for (const auto& c : cases) {
        const std::string why = cannotDraw(c.term, c.info);
        // Rows that can draw need an exact match, because find("") succeeds in any string and
        // would let an unexpected reason pass.
        if (*c.why == '\0')
            EXPECT_EQ(why, "") << (c.term ? c.term : "(unset)");
        else
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST(TermInfo, GlyphsForTheLocaleAndTheTerminal) {
    const TermInfo lines{true, true, true}, noLines{true, true, false}, unknown{};
    // With UTF-8 the name decides: "linux" and "linux-16color" get console, others unicode.
    // Without it the entry decides: lines, or ascii for a known terminal lacking them, while an
    // unknown one still gets lines.
    struct {
        bool utf8;
        const char* term;
        TermInfo info;
        Glyphs glyphs;
    } cases[] = {
        {true, "xterm-256color", lines, Glyphs::unicode},
        {true, "tmux-256color", lines, Glyphs::unicode},
        {true, "linux", lines, Glyphs::console},
        {true, "linux-16color", lines, Glyphs::console},
        {false, "xterm-256color", lines, Glyphs::lines},
        {false, "linux", lines, Glyphs::lines},
        {false, "vt52ish", noLines, Glyphs::ascii},
        {false, "newer-emulator", unknown, Glyphs::lines},
        {true, "newer-emulator", unknown, Glyphs::unicode},
    };
    for (const auto& c : cases)
        EXPECT_EQ(glyphsFor(c.utf8, c.term, c.info), c.glyphs) << c.term << (c.utf8 ? " UTF-8" : " not UTF-8");
}

TEST(Locale, CharacterSetOfTheEnvironmentsLocale) {
    struct {
        const char* all;
        const char* lang;
        bool utf8;
    } cases[] = {
        {"C", nullptr, false},
        {"POSIX", nullptr, false},
        {"C.UTF-8", nullptr, true},
        {nullptr, "C.UTF-8", true},
        {nullptr, "C", false},
        {"C", "C.UTF-8", false},
        {nullptr, "xx_NOWHERE.UTF-8", false},  // no such locale: the C one
    };
    // Copied because a later setlocale call may overwrite the string it returned.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    // LC_CTYPE ranks between LC_ALL and LANG, so a value inherited from the caller would override
    // the rows that set only LANG.
    ScopedEnv ctype("LC_CTYPE", nullptr);
    for (const auto& c : cases) {
        // Both are restored at the end of each pass, so no row sees the one before. With LC_ALL=C
        // and LANG=C.UTF-8, LC_ALL wins and the result is false.
        ScopedEnv all("LC_ALL", c.all), lang("LANG", c.lang);
        EXPECT_EQ(localeIsUtf8(), c.utf8) << (c.all ? c.all : "-") << " " << (c.lang ? c.lang : "-");
        // A null locale only queries, so this check changes nothing itself.
        EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before) << "the program's own locale changed";
    }
}

}  // namespace
}  // namespace demo3d::display::term
