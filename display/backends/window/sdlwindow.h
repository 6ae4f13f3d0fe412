// The window backend as it is on every platform: the screen shown through the
// presenter, SDL's events read as keys and endings, the waits between frames.
// Each platform's file opens the window and answers what only it can know.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "display/backend.h"
#include "display/backends/window/presenter.h"
#include "display/backends/window/settings.h"

namespace demo3d::display {

// A window's id or handle as xwininfo and the tools write it: 0x1e00007.
std::string hexId(unsigned long id);

class SdlWindow : public Backend {
public:
    SdlWindow(const WindowSettings& settings, int width, int height);

    void present(const Framebuffer& screen, Phase phase) override;
    void wait(Time deadline, bool untilKey, KeyQueue& keys) override;
    void poll(KeyQueue& keys) override;
    Time now() override;

protected:
    // Drawing into a window of another program's (or the root window): it is
    // not ours to size, show, or take input from.
    bool given() const { return settings_.windowId != 0 || settings_.rootWindow; }
    // An own window not fullscreen: at the scale asked for, or the largest
    // whole one that fits the screen's usable area; centred.
    void sizeOwnWindow();
    // An own window: shown and raised, and as a screensaver without a pointer
    // and ended by any input.
    void showOwnWindow();
    // Whether the window is seen now (a given one may be unmapped), as SDL
    // knows it; its events say so from then on.
    void followVisibility();

    // A screensaver that loses the focus ends, as the platform's own do.
    virtual bool endsWhenDeactivated() const { return false; }
    // The display server went away: SDL's quit event is then no request to end.
    virtual bool lost() { return false; }
    // What the platform sees beside SDL's events, after them: throws HostStop
    // where that ends the run (the display gone, the given window destroyed).
    // False where the run is ending already and nothing more is to be drawn.
    virtual bool check() { return true; }
    // The window manager's frame round the window: top, left, bottom, right.
    virtual bool frame(int& top, int& left, int& bottom, int& right) {
        return SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0;
    }
    // Whether a position set before the window is shown is that of its frame
    // (X11: the window manager places the frame where the window asks), not
    // of the window inside it.
    virtual bool placesFrame() const { return false; }
    // Where the pointer is, asked of the platform; false where it cannot say
    // (then motion over the window tells).
    virtual bool pointerAt(int& x, int& y) = 0;
    // Sleeps until `deadline`, or until the display server says something, or
    // a signal; may return early.
    virtual void sleep(Time deadline) = 0;

    WindowSettings settings_;
    Size screen_;
    SDL_Window* window_ = nullptr;
    Presenter presenter_;
    // A screensaver in its own window ends on any input.
    bool endOnInput_ = false;
    // The window has been the active one.
    bool active_ = false;

private:
    void handle(const SDL_Event& e, KeyQueue& keys);
    void pump(KeyQueue& keys);
    bool pointerMoved();

    // Where the pointer was at the start, and whether the platform was asked it.
    bool pointerKnown_ = false;
    bool pointerAsked_ = false;
    int pointerX_ = 0;
    int pointerY_ = 0;
};

// Each platform's own: whether a window can start here, and the window opened.
bool canStartPlatformWindow(const WindowSettings& settings, std::string& why);
std::unique_ptr<SdlWindow> openPlatformWindow(const WindowSettings& settings, int width, int height, std::string& why);

}  // namespace demo3d::display
