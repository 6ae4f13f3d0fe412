// UTF-8, in which demo3d keeps every name, to and from the UTF-16 of
// Windows' own calls.
#pragma once

#include <string>
#include <string_view>

namespace demo3d::process {

std::wstring widened(std::string_view utf8);
std::string narrowed(std::wstring_view utf16);

}  // namespace demo3d::process
