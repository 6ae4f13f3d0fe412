// The framed title page, and the frame that both pages share.
#pragma once

namespace demo3d {

void borderA();    // white outlines with a blue band between, over what is there
void intropage();  // the title page, one key, then a cleared screen

}  // namespace demo3d
