// What a run is: the command line in, an ending out. The native main, the
// browser's exports and the Windows screensaver are each a few lines around it.
#pragma once

#include <memory>

#include "app/options.h"
#include "app/program.h"
#include "display/backend.h"
#include "display/host.h"

namespace demo3d {

class Run {
public:
    // Reads the command line, prepares the outputs and opens the backend. Null
    // where the run ends before it starts (help or version printed; bad input
    // or no graphics said on standard error), with its exit status in `status`.
    static std::unique_ptr<Run> start(int argc, const char* const* argv, int& status);

    // The native loop: the whole run, ended and said. The exit status; a run
    // stopped by a signal dies of that signal instead.
    int toEnd();

    // The browser's loop: ends the last wait and steps to the next one. Once
    // it says end, the run is over(), ended and said, with its status().
    display::Host::Next turn();
    bool over() const { return over_; }
    int status() const { return status_; }

    Program& program() { return *program_; }
    display::Backend& backend() { return *backend_; }

private:
    Run() = default;
    // Gives the host back, says the ending and the outputs' problems, and
    // sets the status; a stop signal that came has the process die of it.
    void end(display::Ending ending);

    // In this order: the host watches the outputs and the backend, and goes first.
    Options options_;
    std::unique_ptr<display::Backend> backend_;
    std::unique_ptr<Program> program_;
    std::unique_ptr<display::Host> host_;
    bool over_ = false;
    int status_ = 0;
};

// A native process's whole run, from its first moment: the exit status.
int runProgram(int argc, const char* const* argv);

}  // namespace demo3d
