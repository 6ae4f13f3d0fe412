// The painter for the mode, the colour depth and the glyphs, from the
// environment (COLORTERM, TERM and its terminfo entry, the locale).
#include "display/backends/terminal/choosepainter.h"

#include <cstdlib>

#include "display/backends/terminal/kitty.h"
#include "display/backends/terminal/terminfo.h"

namespace demo3d::display::term {

std::unique_ptr<Painter> choosePainter(std::string_view asked, const ProbeResult* probe, std::string& note) {
    const char* term = std::getenv("TERM");
    const TermInfo info = lookUpTerm(term);
    const ColorDepth depth = colorDepthFor(std::getenv("COLORTERM"), term, info.colors);
    const SixelLimits limits = probe ? probe->sixelLimits : SixelLimits{};
    switch (choosePictureMode(asked, probe, note)) {
        case PictureMode::sixel:
            return makeSixelPainter(depth, limits);
        case PictureMode::kitty:
            return makeKittyPainter(depth, isKitty(term, std::getenv("KITTY_WINDOW_ID")));
        case PictureMode::symbols:
            return makeSymbolPainter(depth, glyphsFor(localeIsUtf8(), term, info));
        case PictureMode::braille:
            break;
    }
    return makeBraillePainter(depth, glyphsFor(localeIsUtf8(), term, info));
}

}  // namespace demo3d::display::term
