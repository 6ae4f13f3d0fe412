#include "process/numbers.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace demo3d::process {

bool parseWhole(std::string_view text, long& value, int base) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    return ec == std::errc() && ptr == end;
}

bool parseDecimal(std::string_view text, double& value) {
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view part = point == std::string_view::npos ? "" : text.substr(point + 1);
    auto digits = [](std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; };
    if (whole.empty() || !digits(whole) || !digits(part) || (point != std::string_view::npos && part.empty())) {
        return false;
    }
    // Not from_chars: the browser's C++ library has none for floating point.
    // The C locale is never changed, and both libcs round correctly.
    value = std::strtod(std::string(text).c_str(), nullptr);
    return true;
}

}  // namespace demo3d::process
