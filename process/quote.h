// Text from outside (file names, option values, the environment) as it may be
// shown in a message: never a control character that a terminal would act
// on, always one line, and not endless.
#pragma once

#include <string>
#include <string_view>

namespace demo3d::process {

// `text` itself when every character in it is printable UTF-8; otherwise the
// shell's $'...' form (as `ls` and `printf %q` write it), with \n, \t, \e and
// \xHH for what is not printable. Past kQuoteLimit bytes the middle is left
// out and "..." stands for it.
std::string quote(std::string_view text);

// The same in quotes: 'text', or the $'...' form, which brings its own.
std::string quoted(std::string_view text);

constexpr std::size_t kQuoteLimit = 200;

}  // namespace demo3d::process
