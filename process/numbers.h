// Numbers as the user writes them on the command line and in capture names:
// plain digits, nothing around them.
#pragma once

#include <string_view>

namespace demo3d::process {

// A whole number in `base`, an optional minus sign in base 10: "12x", "1e3",
// " 5" and "" are refused.
bool parseWhole(std::string_view text, long& value, int base = 10);

// Digits with at most one decimal point between digits: "2", "0.5", "1.25";
// "", ".5", "5.", "1e3" and "-1" are refused.
bool parseDecimal(std::string_view text, double& value);

}  // namespace demo3d::process
