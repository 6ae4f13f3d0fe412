// Key presses to single key codes: ASCII where there is one, else past 255.
#include "display/backends/window/keys.h"

namespace demo3d::display {

namespace {

bool modifierOnly(SDL_Keycode k) {
    switch (k) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
        case SDLK_CAPSLOCK:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK:
            return true;
        default:
            return false;
    }
}

// The PC keyboard's number of a function or cursor key; 0 for the others.
int extendedCode(SDL_Keycode k) {
    if (k >= SDLK_F1 && k <= SDLK_F10) return 59 + (k - SDLK_F1);
    switch (k) {
        case SDLK_F11:
            return 133;
        case SDLK_F12:
            return 134;
        case SDLK_HOME:
            return 71;
        case SDLK_UP:
            return 72;
        case SDLK_PAGEUP:
            return 73;
        case SDLK_LEFT:
            return 75;
        case SDLK_RIGHT:
            return 77;
        case SDLK_END:
            return 79;
        case SDLK_DOWN:
            return 80;
        case SDLK_PAGEDOWN:
            return 81;
        case SDLK_INSERT:
            return 82;
        case SDLK_DELETE:
            return 83;
        default:
            return 0;
    }
}

int keypadCode(SDL_Keycode k) {
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return '1' + (k - SDLK_KP_1);
    switch (k) {
        case SDLK_KP_0:
            return '0';
        case SDLK_KP_PERIOD:
            return '.';
        case SDLK_KP_DIVIDE:
            return '/';
        case SDLK_KP_MULTIPLY:
            return '*';
        case SDLK_KP_MINUS:
            return '-';
        case SDLK_KP_PLUS:
            return '+';
        case SDLK_KP_ENTER:
            return '\r';
        default:
            return 0;
    }
}

}  // namespace

std::vector<int> keyCodes(const SDL_Keysym& key) {
    const SDL_Keycode k = key.sym;
    if (modifierOnly(k)) return {};
    if (int e = extendedCode(k)) return {kExtendedKey + e};
    if (int c = keypadCode(k)) return {c};
    if (k >= 'a' && k <= 'z') {
        if (key.mod & KMOD_CTRL) return {k - 'a' + 1};
        const bool upper = ((key.mod & KMOD_SHIFT) != 0) != ((key.mod & KMOD_CAPS) != 0);
        return {upper ? k - 'a' + 'A' : k};
    }
    // Return, escape, backspace, tab and the printable keys are their ASCII codes.
    if (k > 0 && k < 0x7F) return {k};
    // Keys a PC keyboard did not have still count as a key press.
    return {kExtendedKey + 0x100 + static_cast<int>(key.scancode & 0xFF)};
}

}  // namespace demo3d::display
