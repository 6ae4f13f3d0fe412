// The keyboard as the program uses it: keys the host has taken in, read
// without waiting. The waits themselves are the host's: a step ends on one.
#pragma once

#include "display/backend.h"

namespace demo3d::display {

class Console {
public:
    // Non-zero when a key is waiting; the key stays waiting.
    int kbhit() const { return keys.empty() ? 0 : 1; }
    // The waiting key's code, 0 when none is (a page's step runs once its key came).
    int getch() { return keys.empty() ? 0 : keys.pop(); }
    // Back to the screen mode of the start (-1): the host gives the screen back
    // once the program has ended.
    void textmode(int /*mode*/) {}

    KeyQueue keys;
};

}  // namespace demo3d::display
