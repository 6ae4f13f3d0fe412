// Keyboard, waiting and text mode, as the program uses them.
#pragma once

namespace demo3d {

// Non-zero when a key is waiting; the key stays waiting.
int kbhit();
// Waits for one key and returns its code. Every key press is one code.
int getch();
// Returns after ms milliseconds of the run's clock.
void delay(unsigned ms);
// Back to the screen mode of the start (-1). The host is already given back
// by closegraph; this makes sure of it.
void textmode(int mode);

}  // namespace demo3d
