// Palette colours as SGR codes, from the 16 ANSI ones to 24-bit.
#include "display/backends/terminal/colors.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "display/backends/terminal/sequences.h"
#include "display/framebuffer.h"

namespace demo3d::display::term {

namespace {

// Our colour numbers in ANSI order (ANSI swaps red and blue against ours).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Nearest entry of the xterm 256-colour cube or grey ramp to a palette colour.
int nearest256(std::uint32_t rgb) {
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    const int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    auto level = [&](int v) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
        return best;
    };
    auto dist = [&](int R, int G, int B) { return (R - r) * (R - r) + (G - g) * (G - g) + (B - b) * (B - b); };
    const int ri = level(r), gi = level(g), bi = level(b);
    int best = 16 + 36 * ri + 6 * gi + bi;
    int bestDist = dist(kLevels[ri], kLevels[gi], kLevels[bi]);
    for (int k = 0; k < 24; ++k) {
        const int v = 8 + 10 * k;
        if (dist(v, v, v) < bestDist) {
            bestDist = dist(v, v, v);
            best = 232 + k;
        }
    }
    return best;
}

}  // namespace

ColorDepth colorDepthFor(const char* colorterm, const char* term, int colors) {
    // An entry without colours is believed over COLORTERM, which an emulator
    // sets for itself and a login passes on to terminals of any kind.
    if (colors >= 0 && colors < 8) return ColorDepth::monochrome;
    const std::string_view ct = colorterm ? colorterm : "";
    if (ct == "truecolor" || ct == "24bit") return ColorDepth::truecolor;
    const std::string_view t = term ? term : "";
    if (t == "linux" || t.starts_with("linux-")) return ColorDepth::ansi8;
    if (colors < 0) return t.find("256") != std::string_view::npos ? ColorDepth::indexed256 : ColorDepth::ansi16;
    if (colors >= 1 << 24) return ColorDepth::truecolor;
    return colors >= 256 ? ColorDepth::indexed256 : colors >= 16 ? ColorDepth::ansi16 : ColorDepth::ansi8;
}

std::string sgrCode(ColorDepth depth, int n, bool background) {
    std::string code;
    switch (depth) {
        case ColorDepth::ansi16:
            appendNumber((n >= 8 ? (background ? 100 : 90) : (background ? 40 : 30)) + kAnsi[n & 7], code);
            break;
        case ColorDepth::monochrome:
            // SGR 0 is the only way back from bold a VT100 has; no backgrounds.
            if (!background) code += n >= 8 ? "0;1" : "0";
            break;
        case ColorDepth::ansi8:
            // A bright background is the dark one: there is no other.
            if (!background) code += n >= 8 ? "1;" : "22;";
            appendNumber((background ? 40 : 30) + kAnsi[n & 7], code);
            break;
        case ColorDepth::indexed256:
            code += background ? "48;5;" : "38;5;";
            appendNumber(nearest256(kPalette[n]), code);
            break;
        case ColorDepth::truecolor:
            code += background ? "48;2;" : "38;2;";
            appendNumber((kPalette[n] >> 16) & 255, code);
            code += ';';
            appendNumber((kPalette[n] >> 8) & 255, code);
            code += ';';
            appendNumber(kPalette[n] & 255, code);
            break;
    }
    return code;
}

}  // namespace demo3d::display::term
