// Parsing the terminal's replies to the graphics probe.
#include "display/backends/terminal/probe.h"

#include <vector>

namespace demo3d::display::term {

// A 1x1 kitty query (answered only by terminals that speak the protocol), the
// sixel picture size (XTSMGRAPHICS), the cell size in pixels, then primary
// device attributes (attribute 4 is sixel).
const char kProbeQuery[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[?2;1;0S\x1b[16t\x1b[c";

bool insideMultiplexer(const char* tmux, const char* term) {
    if (tmux && *tmux) return true;
    const std::string_view t = term ? term : "";
    return t.starts_with("screen") || t.starts_with("tmux");
}

namespace {

// "a;b;c" as numbers; a field that is not one is -1.
std::vector<int> fields(std::string_view params) {
    std::vector<int> out;
    for (;;) {
        const std::size_t semi = params.find(';');
        const std::string_view f = params.substr(0, semi);
        int n = f.empty() ? -1 : 0;
        for (char c : f) {
            if (c < '0' || c > '9' || n > 100000) {
                n = -1;
                break;
            }
            n = n * 10 + (c - '0');
        }
        out.push_back(n);
        if (semi == std::string_view::npos) return out;
        params.remove_prefix(semi + 1);
    }
}

}  // namespace

ProbeResult readProbeReplies(std::string_view r) {
    ProbeResult result;
    const bool kitty = r.find("\x1b_Gi=31;OK") != std::string_view::npos;
    bool sixel = false;
    for (std::size_t at = r.find("\x1b["); at != std::string_view::npos; at = r.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < r.size() && (r[end] < 0x40 || r[end] > 0x7E)) ++end;
        if (end >= r.size()) break;  // the rest is still on its way
        std::string_view params = r.substr(at + 2, end - at - 2);
        const bool isPrivate = params.starts_with('?');
        if (isPrivate) params.remove_prefix(1);
        const std::vector<int> f = fields(params);
        const char final = r[end];
        if (isPrivate && final == 'c') {
            for (int a : f) sixel = sixel || a == 4;
            result.done = true;
            break;
        }
        // Item 2 (sixel geometry), status 0 (success), width, height.
        if (isPrivate && final == 'S' && f.size() == 4 && f[0] == 2 && f[1] == 0 && f[2] > 0 && f[3] > 0)
            result.sixelLimits = SixelLimits{f[2], f[3]};
        if (!isPrivate && final == 't' && f.size() == 3 && f[0] == 6 && f[1] > 0 && f[2] > 0) {
            result.cellHeight = f[1];
            result.cellWidth = f[2];
        }
    }
    if (!result.done) return result;
    result.kitty = kitty;
    result.sixel = sixel;
    result.mode = kitty ? PictureMode::kitty : sixel ? PictureMode::sixel : PictureMode::braille;
    return result;
}

bool needsProbe(std::string_view asked, bool inMultiplexer) {
    // A multiplexer passes no pictures on; asked for them, we still ask, so
    // that they give way to what it can show.
    return (asked == "auto" && !inMultiplexer) || asked == "sixel" || asked == "kitty";
}

PictureMode choosePictureMode(std::string_view asked, const ProbeResult* probe, std::string& note) {
    note.clear();
    if (asked == "symbols") return PictureMode::symbols;
    if (asked == "braille") return PictureMode::braille;
    const bool answered = probe && probe->done;
    if (asked == "auto") return answered ? probe->mode : PictureMode::braille;
    const PictureMode wanted = asked == "kitty" ? PictureMode::kitty : PictureMode::sixel;
    // No answer says nothing against it: what was asked for is drawn.
    if (!answered || (wanted == PictureMode::kitty ? probe->kitty : probe->sixel)) return wanted;
    const PictureMode instead = probe->mode;
    const char* names[] = {"quadrant symbols", "braille", "sixel pictures", "kitty pictures"};
    note = std::string("the terminal shows no ") + names[static_cast<int>(wanted)] + ", so it was drawn with " +
           (instead == PictureMode::braille ? "braille" : names[static_cast<int>(instead)]) + " instead";
    return instead;
}

}  // namespace demo3d::display::term
