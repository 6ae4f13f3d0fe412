// demo3d's main under another name, for demo3d.scr, whose own main reads the
// command line Windows gives a screensaver first.
#define main demo3dMain
#include "app/main.cpp"
