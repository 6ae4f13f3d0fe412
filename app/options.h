// The command line: what to run on, how long, and what to write.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "display/backend.h"
#include "outputs/output.h"

namespace demo3d {

struct Options {
    display::HostSettings host;
    RunSettings run;
    // What the run writes, one for each kind asked for; nothing is opened yet.
    std::vector<std::unique_ptr<display::Output>> outputs;
};

struct OptionsResult {
    enum class Outcome { run, exitOk, badInput } outcome = Outcome::run;
    Options options;
    std::string message;  // what to print: help or version text, or the error line
};

// Parses and checks the whole command line; nothing is opened or written.
OptionsResult parseOptions(int argc, const char* const* argv);

// The same without a parsing library: what parseOptions is where CLI11 is left
// out. It takes what CLI11 takes but for CLI11's quirks ("--ega=false", an
// empty "--seed=" taking the next word), and words its own parse errors.
OptionsResult parsePlainOptions(int argc, const char* const* argv);

// Bad input: an unknown option, a bad number, a bad capture, an unwritable file.
constexpr int kStatusBadInput = 2;

}  // namespace demo3d
