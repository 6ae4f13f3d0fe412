// The window's picture geometry and key codes, without a display.
#include "display/backends/window/layout.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "display/backends/window/keys.h"

namespace demo3d::display {
namespace {

// Checks the window's arithmetic as plain functions, on tables of sizes and keys with the results
// worked out by hand. The geometry cases build up from the shape a screen is shown in, through
// scale and letterbox, to the two planners, which share one checker. After these come the pixel
// copy that enlarges a row and the translation of SDL key presses into the demo's codes. No window
// is opened.
TEST(WindowLayout, ShownShape) {
    EXPECT_EQ(shownShape({640, 480}, false), (Size{640, 480}));
    EXPECT_EQ(shownShape({640, 350}, false), (Size{640, 480}));
    EXPECT_EQ(shownShape({640, 350}, true), (Size{640, 350}));
}

// The tighter side decides: 1279x960 has room for two heights but not two widths, so it gets 1,
// and 2560x1400 fits four across but two down, so 2. At 600x400 and 0x0 no whole factor fits, and
// the result is held at 1.
TEST(WindowLayout, FitScaleIsTheLargestWholeFactorAndAtLeastOne) {
    struct Case {
        Size room;
        int scale;
    } cases[] = {
        {{1920, 1050}, 2}, {{1280, 960}, 2}, {{1279, 960}, 1}, {{3840, 2100}, 4},
        {{2560, 1400}, 2}, {{600, 400}, 1},  {{0, 0}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(fitScale({640, 480}, c.room), c.scale) << c.room.w << "x" << c.room.h;
}

// At 1920x1080 the height limits: 1080 * 640 / 480 = 1440 wide, leaving 480 columns, 240 on each
// side. At 641x481 the width limits, 480.75 rows round down to 480, and the odd row falls below
// the picture. An output with no width gives an empty rectangle.
TEST(WindowLayout, LetterboxKeepsTheShapeAndCentres) {
    struct Case {
        Size output;
        Rect want;
    } cases[] = {
        {{640, 480}, {0, 0, 640, 480}},     {{1920, 1080}, {240, 0, 1440, 1080}},  // bars left and right
        {{1280, 1024}, {0, 32, 1280, 960}},                                        // bars top and bottom
        {{641, 481}, {0, 0, 641, 480}},     {{0, 100}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(letterbox({640, 480}, c.output), c.want) << c.output.w << "x" << c.output.h;
}

struct PlanCase {
    Size screen;
    bool square;
    Size output;
    Plan want;
};

// Takes the planner as a pointer so that both can be held to the same kind of table. The fields
// are compared one by one, so a failure shows which of them differs and at what output size.
void expectPlans(Plan (*planner)(Size, bool, Size), std::initializer_list<PlanCase> cases) {
    for (const PlanCase& c : cases) {
        const Plan p = planner(c.screen, c.square, c.output);
        EXPECT_EQ(p.dest, c.want.dest) << c.output.w << "x" << c.output.h;
        EXPECT_EQ(p.nearest, c.want.nearest) << c.output.w << "x" << c.output.h;
        EXPECT_EQ(p.smooth, c.want.smooth) << c.output.w << "x" << c.output.h;
    }
}

// 1920x1080 leaves a picture 1440 wide, 2.25 times 640, so pixels are doubled first and smoothing
// covers the rest. 640x350 at 4:3 needs 960 / 350 rows, not a whole number, so it is smoothed even
// where the width doubles exactly.
TEST(WindowLayout, PlanUsesWholePixelsThenStretchesOnlyTheRest) {
    expectPlans(plan, {
                          {{640, 480}, false, {640, 480}, {{0, 0, 640, 480}, 1, false}},
                          {{640, 480}, false, {1280, 960}, {{0, 0, 1280, 960}, 2, false}},
                          {{640, 480}, false, {1920, 1080}, {{240, 0, 1440, 1080}, 2, true}},
                          {{640, 350}, false, {640, 480}, {{0, 0, 640, 480}, 1, true}},
                          {{640, 350}, false, {1280, 960}, {{0, 0, 1280, 960}, 2, true}},
                          {{640, 350}, true, {1280, 700}, {{0, 0, 1280, 700}, 2, false}},
                          {{640, 480}, false, {320, 240}, {{0, 0, 320, 240}, 1, true}},  // smaller than the screen
                      });
}

// Cage's 1280x696 below a title bar, sway's 1280x1000: never a fraction
// stretched, except where there is no whole factor (`--ega`, shrinking).
TEST(WindowLayout, WholePixelPlanLetterboxesTheFraction) {
    // In 1280x696 one whole copy fits, centred at (1280 - 640) / 2 = 320 and (696 - 480) / 2 =
    // 108. With 600 columns not even one fits, so the picture shrinks to 600x450 and is smoothed.
    expectPlans(wholePixelPlan, {
                                    {{640, 480}, false, {1280, 696}, {{320, 108, 640, 480}, 1, false}},
                                    {{640, 480}, false, {1280, 1000}, {{0, 20, 1280, 960}, 2, false}},
                                    {{640, 480}, false, {1921, 1441}, {{0, 0, 1920, 1440}, 3, false}},
                                    {{640, 480}, false, {1280, 960}, {{0, 0, 1280, 960}, 2, false}},
                                    {{640, 350}, false, {1280, 1000}, {{0, 20, 1280, 960}, 2, true}},
                                    {{640, 480}, false, {600, 1000}, {{0, 275, 600, 450}, 1, true}},
                                });
}

TEST(WindowLayout, BlowUpRowRepeatsEachColourFromTheLookup) {
    const auto lut = argbPalette();
    EXPECT_EQ(lut[0], 0xFF000000u);
    // The lookup is the palette colour with the top byte set, which makes the pixel opaque.
    EXPECT_EQ(lut[15], 0xFF000000u | kPalette[15]);
    const std::vector<std::uint8_t> row{0, 15, 9, 12};
    for (int k : {1, 2, 3, 4, 5}) {
        std::vector<std::uint32_t> out(row.size() * k + 1, 7);  // one guard pixel past the end
        blowUpRow(row.data(), out.data(), static_cast<int>(row.size()), k, lut);
        // Dividing by k leads back to the source pixel: at k = 3, outputs 3 to 5 all come from
        // row[1], colour 15.
        for (std::size_t i = 0; i < row.size() * k; ++i) ASSERT_EQ(out[i], lut[row[i / k]]) << "k=" << k << " i=" << i;
        EXPECT_EQ(out.back(), 7u) << "k=" << k;
    }
}

// The scancode stays zero here; a test that depends on it has to set it itself.
SDL_Keysym key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Keysym k{};
    k.sym = sym;
    k.mod = mod;
    return k;
}

// Shift and Caps Lock cancel each other out, so both together give a small 'a'. Ctrl with a letter
// gives its place in the alphabet, 3 for C. A modifier pressed alone gives an empty list.
TEST(WindowKeys, OneCodeForEveryKeyPress) {
    struct Case {
        SDL_Keysym key;
        std::vector<int> codes;
    } cases[] = {
        {key(SDLK_SPACE), {' '}},
        {key(SDLK_a), {'a'}},
        {key(SDLK_a, KMOD_LSHIFT), {'A'}},
        {key(SDLK_a, KMOD_CAPS), {'A'}},
        {key(SDLK_a, KMOD_CAPS | KMOD_RSHIFT), {'a'}},
        {key(SDLK_c, KMOD_LCTRL), {3}},
        {key(SDLK_RETURN), {13}},
        {key(SDLK_KP_ENTER), {13}},
        {key(SDLK_ESCAPE), {27}},
        {key(SDLK_KP_7), {'7'}},
        {key(SDLK_F1), {kExtendedKey + 59}},
        {key(SDLK_F12), {kExtendedKey + 134}},
        {key(SDLK_UP), {kExtendedKey + 72}},
        {key(SDLK_DELETE), {kExtendedKey + 83}},
        {key(SDLK_LSHIFT), {}},
        {key(SDLK_RCTRL), {}},
        {key(SDLK_LALT), {}},
        {key(SDLK_CAPSLOCK), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(keyCodes(c.key), c.codes) << SDL_GetKeyName(c.key.sym);
}

TEST(WindowKeys, KeysBeyondThePcKeyboardStillCount) {
    SDL_Keysym k = key(SDLK_AUDIOPLAY);
    k.scancode = SDL_SCANCODE_AUDIOPLAY;
    // The test asks for exactly one code and leaves its value open.
    EXPECT_EQ(keyCodes(k).size(), 1u);
}

}  // namespace
}  // namespace demo3d::display
