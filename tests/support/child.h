// Running the program (or any tool) as a child process, as a user would:
// its own environment, standard input from a file, what it says kept, and
// never waited for longer than a limit. A crash it is asked for leaves no core
// file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"

namespace demo3d::testing {

using std::chrono::milliseconds;

// The demo3d binary of this build.
std::string programPath();

// "a b  c" as {"a", "b", "c"}: argument lists written as one line.
std::vector<std::string> words(const std::string& line);

struct ChildSetup {
    // NAME=value put into the environment, after `drop` took names out. A
    // child sees no display unless it is given one.
    std::vector<std::string> env;
    std::vector<std::string> drop = {"DISPLAY", "WAYLAND_DISPLAY"};
    std::string dir;                  // working directory; "" the test's
    std::string input = "/dev/null";  // standard input
    long fileSizeLimit = 0;           // RLIMIT_FSIZE in bytes; 0 none
    long memoryLimit = 0;             // RLIMIT_AS in bytes (ulimit -v); 0 none
    // Standard output on this descriptor of the test's (a pipe, a socket, a
    // file it holds); -1 a file of its own, read by out().
    int output = -1;
    // Signals it starts with ignored (as under nohup); every other signal
    // starts at its default and unblocked, whatever the test runner had.
    std::vector<int> ignore;
    uid_t user = 0;  // run as this user when the test is root; 0 as we are
};

class Child {
public:
    // args[0] is looked up on PATH when it has no slash.
    explicit Child(const std::vector<std::string>& args, const ChildSetup& setup = {});
    ~Child();  // kills it if it still runs
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int sig);
    // The exit status (128 + the signal for a signal death), or nothing after `limit`.
    std::optional<int> waitExit(milliseconds limit);
    // Once it has ended: the signal it died of, as a parent sees it (0 for an exit).
    int diedOf() const { return diedOf_; }
    std::string out() const;
    std::string err() const;

private:
    TempDir said_{"child"};  // stdout and stderr, beside whatever the test looks at
    pid_t pid_ = -1;
    std::optional<int> status_;
    int diedOf_ = 0;
};

struct ProgramOutput {
    int status = -1;  // exit status, 128 + signal, or -1 when it had to be killed
    std::string out;
    std::string err;
};

// Runs the program with `args` to its end, killed after `limit`.
ProgramOutput runProgram(const std::vector<std::string>& args, const ChildSetup& setup = {},
                         milliseconds limit = std::chrono::seconds(60));
// The same for a whole command line (the program under another, say).
ProgramOutput runLine(const std::vector<std::string>& line, const ChildSetup& setup = {},
                      milliseconds limit = std::chrono::seconds(60));

}  // namespace demo3d::testing
