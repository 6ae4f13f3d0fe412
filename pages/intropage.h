// The framed title page.
#pragma once

namespace demo3d {

void intropage();  // the title page, one key, then a cleared screen

}  // namespace demo3d
