// Runs the demo3d binary as a user would, and collects what it said.
#pragma once

#include <string>

namespace demo3d::testing {

struct ProgramOutput {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// `args` is appended to the binary's path in a shell command line; stdin is
// /dev/null and DISPLAY is unset unless `env` sets it.
ProgramOutput runProgram(const std::string& args, const std::string& env = "");

// A fresh directory under the system's temporary one, removed by the caller.
std::string makeTempDir(const std::string& tag);

}  // namespace demo3d::testing
