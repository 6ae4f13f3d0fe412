// What the environment says a terminal can do: its terminfo entry (through
// ncurses' low-level library, the platform's own reader of the database) and
// the character set of the locale.
#pragma once

#include <string>

#include "display/backends/terminal/cell.h"

namespace demo3d::display::term {

struct TermInfo {
    bool known = false;        // the database has an entry for the name
    bool moves = false;        // it can put the cursor anywhere (cup)
    bool lineDrawing = false;  // it has the DEC line-drawing characters (acsc)
    int colors = -1;           // how many it has (colors), 0 for none; -1 without an entry
};

// The entry for `term` (null: none).
TermInfo lookUpTerm(const char* term);

// Whether the locale (LC_ALL, LC_CTYPE, LANG) has UTF-8 for its characters.
// The program's own locale is left as it was.
bool localeIsUtf8();

// Why a full-screen picture cannot be drawn on a terminal named `term`, or
// "" when it can. A name the database does not know is taken for a terminal
// that understands the usual ANSI sequences, as most do.
std::string cannotDraw(const char* term, const TermInfo& info);

// What a terminal named `term` shows, given the locale.
Glyphs glyphsFor(bool utf8, const char* term, const TermInfo& info);

}  // namespace demo3d::display::term
