// The framed closing announcement page.
#pragma once

namespace demo3d {

void finalpage();  // clears the screen, draws the page, waits for one key

// The page's texts, for the tests of their layout.
extern const char* const kBodyLines[10];
extern const char* const kMakerLines[3];

}  // namespace demo3d
