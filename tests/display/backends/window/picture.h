// What the window tests look for on the screen: the demo letterboxed into a
// box, nothing but the 16 colours in it and black around it.
#pragma once

#include <string>

#include "tests/support/xsession.h"

namespace demo3d::windowtest {

// Where the picture must be in a window or on the screen.
struct Box {
    int x, y, w, h;
};

// "" when `shot` is the demo letterboxed into `picture`: black outside it,
// nothing but the 16 colours inside, and not all black there.
std::string letterboxFault(const Image& shot, Box picture);

// Waits until `window` shows the demo in `picture`; the last fault otherwise.
std::string waitForPicture(XClient& client, unsigned long window, Box picture);

std::string hexId(unsigned long id);

}  // namespace demo3d::windowtest
