// The command line and the console on Windows, in UTF-8 like every name
// inside demo3d: main's argv is in the ANSI code page, which cannot hold
// most of the names a user can type.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace demo3d {

// The words of the command line as typed (UTF-16, as Windows keeps it), the
// program's name first.
std::vector<std::string> commandLineWords();

// The same as argc and argv for a main that takes them.
class CommandLine {
public:
    CommandLine();
    int argc() const { return static_cast<int>(words_.size()); }
    const char* const* argv() const { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<const char*> pointers_;
};

// Started from Explorer (a double click), a console program is given a
// console window of its own, which would cover the demo's window and take its
// focus: a console no other process shares is let go, as programs that serve
// both Explorer and the command line do. One it was started from (cmd,
// PowerShell, a terminal under wine) is kept for --help, messages and Ctrl-C.
void freeOwnConsole();

// Writes UTF-8 text to stdout or stderr: on a console in UTF-16 (so that
// every character shows, whatever the console's code page), elsewhere (a
// file, a pipe) as UTF-8. With the console let go, what goes to stderr is
// shown in a message box: nobody would see it otherwise. False where it could
// not be written.
bool writeText(std::FILE* stream, std::string_view text);

}  // namespace demo3d
