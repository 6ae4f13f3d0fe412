// The one command-line reader: getopt_long over a table of options, each
// value put into the typed field its option is bound to as it comes.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "process/option.h"

namespace demo3d {

struct OptionRow {
    const process::Option* option;
    // Where the option is a backend's that this build was made without: its name.
    const char* absentBackend = nullptr;
    // Where it applies to one backend of this build only: its name.
    const char* backend = nullptr;
};

struct CommandLine {
    enum class Outcome { read, help, version, bad } outcome = Outcome::read;
    std::string error;                    // for bad: the one line that says what was wrong
    std::vector<const OptionRow*> given;  // for read: each row given, once, in the order first given
};

// Reads argv (a copy: getopt permutes what it is given) into the rows' fields;
// -h/--help and -V/--version are always there. Stops at the first error.
CommandLine readCommandLine(std::span<const OptionRow> rows, int argc, const char* const* argv);

// The options part of --help: one line an option, in the table's order.
std::string optionLines(std::span<const OptionRow> rows);

// What a parse error ends with: the way on.
inline constexpr const char* kTryHelp = "; try 'demo3d --help'";

}  // namespace demo3d
