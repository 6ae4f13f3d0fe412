// The presenter on SDL's dummy video driver, whose window surface is plain
// memory: a hidden window costs nothing, and shows the newest screen when it
// is seen again.
#include "display/backends/window/presenter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace demo3d::display {
namespace {

// Drives a presenter over a real SDL window and reads the window's surface back as colour numbers,
// to compare with the screens that went in. The window is as large as the screen, so each pixel
// stands for one number. The byte counter tells whether anything was drawn while the window was
// hidden.
constexpr Size kScreen{64, 48};

class WindowPresenter : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL picks its video driver during initialisation, so this has to come first.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("test", 0, 0, kScreen.w, kScreen.h, 0);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        std::string why;
        ASSERT_TRUE(presenter_.attach(window_, true, why)) << why;
        presenter_.show();
    }
    void TearDown() override {
        // The presenter lets go before its window is destroyed. TearDown also runs when SetUp
        // failed, hence the null check below.
        presenter_.release(true);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The window's pixels as colour numbers (-1 where none of the 16).
    std::vector<int> shown() {
        // The surface belongs to the window and must not be freed here.
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        std::vector<int> out;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                // The pitch counts bytes, so the row is found on a byte pointer before the cast to
                // 32-bit pixels.
                const auto p = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                                      y * s->pitch)[x];
                Uint8 r, g, b;
                SDL_GetRGB(p, s->format, &r, &g, &b);
                const std::uint32_t rgb = std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
                int found = -1;
                for (int i = 0; i < 16; ++i)
                    if (kPalette[i] == rgb) found = i;
                out.push_back(found);
            }
        return out;
    }

    // Lights every seventh pixel from the start. The last index, (lit - 1) * 7, must stay below 64
    // * 48 = 3072, so lit can be at most 439.
    static std::vector<std::uint8_t> screen(std::uint8_t colour, int lit) {
        std::vector<std::uint8_t> s(static_cast<std::size_t>(kScreen.w) * kScreen.h, 0);
        for (int i = 0; i < lit; ++i) s[static_cast<std::size_t>(i) * 7] = colour;
        return s;
    }

    SDL_Window* window_ = nullptr;
    Presenter presenter_{kScreen, true};
};

TEST_F(WindowPresenter, AHiddenWindowCostsNothingAndShowsTheNewestScreenAgain) {
    const auto first = screen(3, 40);
    presenter_.present(first);
    EXPECT_EQ(shown(), std::vector<int>(first.begin(), first.end()));

    presenter_.setHidden(true);
    const std::uint64_t before = presenter_.bytesSent();
    // Each screen differs from the one before in colour and in lit pixels; the last has colour 3 +
    // 5 = 8 and 45 pixels, which is what must appear later.
    for (int i = 1; i <= 5; ++i) presenter_.present(screen(static_cast<std::uint8_t>(3 + i), 40 + i));
    presenter_.catchUp();
    EXPECT_EQ(presenter_.bytesSent(), before) << "drawn while nobody saw it";

    // Seen again with nothing new presented (a page waiting for its key).
    presenter_.setHidden(false);
    // No present() comes between, so the picture must come from what was handed over while hidden.
    presenter_.catchUp();
    const auto newest = screen(8, 45);
    EXPECT_EQ(shown(), std::vector<int>(newest.begin(), newest.end()));
    EXPECT_GT(presenter_.bytesSent(), before);
}

}  // namespace
}  // namespace demo3d::display
