// The pieces escape sequences are made of: decimal numbers and CSI with a count.
#pragma once

#include <string>

namespace demo3d::display::term {

// Appends n (0 or more) in decimal.
void appendNumber(int n, std::string& out);

// How many digits n (0 to 99999) takes.
inline int digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5; }

// CSI n F, with n left out when it is 1 (the default), and its length.
void appendCsi(int n, char final, std::string& out);
inline int csiBytes(int n) { return 3 + (n == 1 ? 0 : digits(n)); }

}  // namespace demo3d::display::term
