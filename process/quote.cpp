#include "process/quote.h"

#include <cstdint>

namespace demo3d::process {

namespace {

// The length of the printable UTF-8 character at the start of `s`, or 0 for a
// control character, a C1 control, or a byte that starts no valid character.
std::size_t printable(std::string_view s) {
    const auto b = static_cast<unsigned char>(s[0]);
    if (b < 0x20 || b == 0x7f) return 0;
    if (b < 0x80) return 1;
    // 0x80-0xC1 start nothing (a continuation, an overlong pair), nor 0xF5-0xFF.
    const std::size_t n = b >= 0xf5 ? 0 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 ? 2 : 0;
    if (n == 0 || s.size() < n) return 0;
    std::uint32_t c = b & (0x7f >> n);
    for (std::size_t i = 1; i < n; ++i) {
        const auto t = static_cast<unsigned char>(s[i]);
        if ((t & 0xc0) != 0x80) return 0;
        c = (c << 6) | (t & 0x3f);
    }
    // Overlong forms, surrogates, beyond Unicode, and the C1 controls.
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10ffff)) || (c >= 0xd800 && c < 0xe000)) return 0;
    if (c >= 0x80 && c < 0xa0) return 0;
    return n;
}

std::string shortened(std::string_view text) {
    if (text.size() <= kQuoteLimit) return std::string(text);
    // Whole characters at both ends: a cut never makes a byte that is no character.
    std::size_t head = kQuoteLimit * 2 / 3, tail = text.size() - kQuoteLimit / 3;
    while (head > 0 && (static_cast<unsigned char>(text[head]) & 0xc0) == 0x80) --head;
    while (tail < text.size() && (static_cast<unsigned char>(text[tail]) & 0xc0) == 0x80) ++tail;
    return std::string(text.substr(0, head)) + "..." + std::string(text.substr(tail));
}

}  // namespace

std::string quote(std::string_view text) {
    const std::string s = shortened(text);
    bool plain = true;
    for (std::size_t i = 0; i < s.size() && plain;) {
        const std::size_t n = printable(std::string_view(s).substr(i));
        plain = n > 0;
        i += n;
    }
    if (plain) return s;
    std::string out = "$'";
    static const char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = printable(std::string_view(s).substr(i));
        if (n > 0) {
            for (std::size_t k = 0; k < n; ++k) {
                if (s[i + k] == '\'' || s[i + k] == '\\') out += '\\';
                out += s[i + k];
            }
            i += n;
            continue;
        }
        const auto b = static_cast<unsigned char>(s[i++]);
        switch (b) {
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case 0x1b:
                out += "\\e";
                break;
            default:
                out += "\\x";
                out += kHex[b >> 4];
                out += kHex[b & 15];
        }
    }
    return out + "'";
}

std::string quoted(std::string_view text) {
    std::string s = quote(text);
    return s.rfind("$'", 0) == 0 ? s : "'" + s + "'";
}

}  // namespace demo3d::process
