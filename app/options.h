// The command line: what to run on, how long, and what to write.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "display/backend.h"
#include "outputs/output.h"

namespace demo3d {

// What the command line asks for. Each backend keeps what its own options
// ask in its folder (display/backends/*/settings.h).
struct Options {
    display::HostSettings host;
    RunSettings run;
    // What the run writes, one for each kind asked for; nothing is opened yet.
    std::vector<std::unique_ptr<outputs::Output>> outputs;
};

struct OptionsResult {
    enum class Outcome { run, exitOk, badInput } outcome = Outcome::run;
    Options options;
    std::string message;  // what to print: help or version text, or the error line
};

// Reads and checks the whole command line; nothing is opened or written.
// argv is left as it is, and it may be called again.
OptionsResult parseOptions(int argc, const char* const* argv);

}  // namespace demo3d
