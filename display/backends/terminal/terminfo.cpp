// The terminfo and locale look-ups. term.h defines a macro for every
// capability, so it stays in this file.
#include "display/backends/terminal/terminfo.h"

#include <curses.h>
#include <langinfo.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string_view>

#include "process/quote.h"
// Capabilities by these names clash with ours.
#undef lines
#undef columns

namespace demo3d::display::term {

namespace {

bool present(const char* cap) { return cap != nullptr && cap != reinterpret_cast<const char*>(-1); }

}  // namespace

TermInfo lookUpTerm(const char* name) {
    TermInfo info;
    if (name == nullptr || *name == '\0') return info;
    int err = 0;
    if (::setupterm(name, STDOUT_FILENO, &err) != OK) return info;
    info.known = true;
    info.moves = present(::tigetstr("cup"));
    info.colors = std::max(::tigetnum("colors"), 0);  // -1 absent, -2 not a number
    // Pairs of a VT100 line character and the terminal's own for it: the
    // frame needs the corners and both lines.
    if (const char* acsc = ::tigetstr("acsc"); present(acsc)) {
        const std::string_view pairs = acsc;
        bool all = true;
        for (const char c : std::string_view("lkmjqx")) {
            bool found = false;
            for (std::size_t i = 0; i < pairs.size() && !found; i += 2) found = pairs[i] == c;
            all = all && found;
        }
        info.lineDrawing = all;
    }
    ::del_curterm(cur_term);
    cur_term = nullptr;
    return info;
}

bool localeIsUtf8() {
    const char* now = std::setlocale(LC_CTYPE, nullptr);
    const std::string before = now ? now : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "")) {
        const char* set = ::nl_langinfo(CODESET);
        utf8 = set && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
    }
    std::setlocale(LC_CTYPE, before.c_str());
    return utf8;
}

std::string cannotDraw(const char* term, const TermInfo& info) {
    if (term == nullptr || *term == '\0') return "TERM is not set, so the kind of terminal is unknown";
    if (std::strcmp(term, "dumb") == 0 || (info.known && !info.moves))
        return "TERM=" + process::quote(term) + ": the terminal cannot move its cursor";
    return "";
}

Glyphs glyphsFor(bool utf8, const char* term, const TermInfo& info) {
    const std::string_view t = term ? term : "";
    if (!utf8) return info.lineDrawing || !info.known ? Glyphs::lines : Glyphs::ascii;
    if (t == "linux" || t.starts_with("linux-")) return Glyphs::console;
    return Glyphs::unicode;
}

}  // namespace demo3d::display::term
