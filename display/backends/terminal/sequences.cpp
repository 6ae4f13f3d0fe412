// Numbers and counts in escape sequences, for the cells and the sixels alike.
#include "display/backends/terminal/sequences.h"

namespace demo3d::display::term {

void appendNumber(int n, std::string& out) {
    char buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out.push_back(buf[--len]);
}

void appendCsi(int n, char final, std::string& out) {
    out += "\x1b[";
    if (n != 1) appendNumber(n, out);
    out += final;
}

}  // namespace demo3d::display::term
