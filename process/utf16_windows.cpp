// UTF-8 to and from UTF-16 with Windows' own conversions.
#include "process/utf16_windows.h"

#include <windows.h>

namespace demo3d::process {

// The first call, given no buffer, only returns the length needed; the second fills a string of
// that size.
std::wstring widened(std::string_view utf8) {
    // The conversion call fails on a length of 0, so empty text never reaches it.
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

// Sized and then filled as in widened(); n counts bytes, so one unit such as U+00E9 gives 2.
std::string narrowed(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

}  // namespace demo3d::process
