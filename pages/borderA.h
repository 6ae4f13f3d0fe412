// The frame both pages share.
#pragma once

namespace demo3d {

void borderA();  // white outlines with a blue band between, over what is there

}  // namespace demo3d
