// Parsing the terminal's replies to the graphics probe.
#include "display/backends/terminal/probe.h"

namespace demo3d::display::term {

// A 1x1 kitty query (answered only by terminals that speak the protocol),
// then primary device attributes (attribute 4 is sixel).
const char kProbeQuery[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";

bool insideMultiplexer(const char* tmux, const char* term) {
    if (tmux && *tmux) return true;
    const std::string_view t = term ? term : "";
    return t.starts_with("screen") || t.starts_with("tmux");
}

ProbeResult readProbeReplies(std::string_view r) {
    ProbeResult result;
    const bool kitty = r.find("\x1b_Gi=31;OK") != std::string_view::npos;
    const std::size_t da = r.find("\x1b[?");
    if (da == std::string_view::npos) return result;
    const std::size_t end = r.find('c', da);
    if (end == std::string_view::npos) return result;
    result.done = true;
    bool sixel = false;
    // Parameters between "ESC [ ?" and "c", separated by ';'.
    std::string_view params = r.substr(da + 3, end - da - 3);
    while (!params.empty()) {
        const std::size_t semi = params.find(';');
        if (params.substr(0, semi) == "4") sixel = true;
        if (semi == std::string_view::npos) break;
        params.remove_prefix(semi + 1);
    }
    result.mode = kitty ? PictureMode::kitty : sixel ? PictureMode::sixel : PictureMode::braille;
    return result;
}

}  // namespace demo3d::display::term
