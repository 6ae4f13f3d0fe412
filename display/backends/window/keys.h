// What a key press on the window reads as: one code for every key, so a
// cursor or function key is one key press like any other.
#pragma once

#include <SDL_keyboard.h>

#include <vector>

namespace demo3d::display {

constexpr int kExtendedKey = 0x100;

// Empty for keys that are no key on their own (shift, ctrl, lock keys).
// Function and cursor keys are kExtendedKey plus the PC keyboard's number.
std::vector<int> keyCodes(const SDL_Keysym& key);

}  // namespace demo3d::display
